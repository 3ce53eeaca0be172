// The routes as a paired device calls them through the test host: the paths that answer and those
// that do not, the printer list, uploads with their checks in order, the journal record and the
// artwork they leave, and repeated operation IDs.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "assistant/preset_signature.hpp"
#include "assistant/support_receiver.hpp"
#include "json/tree.hpp"
#include "platform/crypto_sha256.hpp"
#include "state/preset.hpp"
#include "support/file_content.hpp"

namespace {

using receiver_test::Json;
using receiver_test::Receiver;
using receiver_test::Reply;
using receiver_test::request_text;

// The type check asks for no more than the leading %PDF-, as row c6 shows, so this text is enough
// where only the answer to an upload matters.
const std::string pdf = "%PDF-1.4\n% a sheet\n";

// Starts with the question mark, so callers add further parameters with an ampersand, as the
// copies rows do.
std::string a4_query(const std::string& preset_id) {
    return "?presetId=" + preset_id + "&widthMm=210&heightMm=297";
}

// GoogleTest builds a new fixture for each test, so each has its own receiver. A test sends
// through upload or the receiver itself, turns the reply into one comparable string with
// status_and_error, and looks at what was left on disk with files_in.
class Routes : public ::testing::Test {
  protected:
    void SetUp() override {
        const Json started = receiver.start();
        // A fatal failure here keeps the test body from running, so the tests can take a running
        // receiver for granted.
        ASSERT_TRUE(started.contains("ok")) << started.dump();
    }

    std::string preset() const { return receiver.preset_ids().at(0); }

    // Without a checksum the correct one is worked out from the body, so a row fails only for the
    // fault it means to show. An empty string is not the same as no checksum: it is sent as it
    // stands, which row c12 uses.
    Reply upload(const std::string& id, const std::string& query, const std::string& body,
                 std::optional<std::string> checksum = std::nullopt) {
        return receiver.post("/v1/jobs/" + id + query, body,
                             {{"x-artwork-sha256", checksum.value_or(platform::sha256_hex(body))}});
    }

    std::string status_and_error(const Reply& reply) {
        const auto end = reply.head.find("\r\n");
        const std::string line = reply.head.substr(0, end);
        // Without a body there is no JSON to parse, and the status line may be empty too, in which
        // case the substr(9) below would throw. The transport's error goes into the text instead,
        // so the failed comparison shows it.
        if (reply.body.empty())
            return line + " (no body: " + reply.error + ")";
        const Json body = reply.json();
        // "HTTP/1.1 " is 9 characters, so "HTTP/1.1 400 Bad Request" becomes "400 Bad Request".
        // The separating space is added even without an error text, which is why accepted uploads
        // compare with "202 Accepted " and its trailing space.
        return line.substr(9) + " " +
               (body.contains("error") ? body.at("error").get<std::string>() : "");
    }

    std::vector<std::string> files_in(const std::string& folder) const {
        std::vector<std::string> names;
        // With an error code a missing folder gives an empty list instead of an exception, so a
        // folder that was never created counts as one without files.
        std::error_code error;
        // A write's temporary file (the worker recording an outcome) is no record.
        for (const auto& entry :
             std::filesystem::directory_iterator(receiver.data() / folder, error)) {
            if (!entry.path().filename().string().starts_with('.'))
                names.push_back(entry.path().filename().string());
        }
        // Directory order is unspecified. Sorting is by text and not by number, so c14.json comes
        // before c6.json in the expected lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    Receiver receiver;
};

TEST_F(Routes, PathsMethodsAndOperationIds) {
    const std::string bearer = receiver.bearer();
    struct Case {
        std::string method;
        std::string target;
        std::string answer;
    };
    // Health answers only its exact path: a query or a trailing slash makes it unknown. "/v1/jobs"
    // is unknown as well, but "/v1/jobs/" is a job path with an empty ID and gets the ID error. An
    // ID of 100 characters passes and then finds no job, while 101 is refused. The two DELETE rows
    // show that the ID is checked before the method, and the x.pdf row that a valid query does not
    // rescue a bad ID.
    const std::vector<Case> cases{
        {"GET", "/v1/health?x=1", "404 Not Found Unknown endpoint"},
        {"GET", "/v1/health/", "404 Not Found Unknown endpoint"},
        {"POST", "/v1/health", "404 Not Found Unknown endpoint"},
        {"GET", "/v1/jobs", "404 Not Found Unknown endpoint"},
        {"GET", "/V1/jobs/a", "404 Not Found Unknown endpoint"},
        {"GET", "/v1/jobs/", "400 Bad Request Invalid operation ID"},
        {"GET", "/v1/jobs/" + std::string(100, 'a'), "404 Not Found Job not found"},
        {"GET", "/v1/jobs/" + std::string(101, 'a'), "400 Bad Request Invalid operation ID"},
        {"GET", "/v1/jobs/a.b", "400 Bad Request Invalid operation ID"},
        {"GET", "/v1/jobs/a/b", "400 Bad Request Invalid operation ID"},
        {"DELETE", "/v1/jobs/valid-id_1", "400 Bad Request Use POST to create a print job"},
        {"DELETE", "/v1/jobs/a.b", "400 Bad Request Invalid operation ID"},
        {"POST", "/v1/jobs/..", "400 Bad Request Invalid operation ID"},
        {"POST", "/v1/jobs/a%2Fb", "400 Bad Request Invalid operation ID"},
        {"POST", "/v1/jobs/x.pdf" + a4_query(preset()), "400 Bad Request Invalid operation ID"},
    };
    for (const Case& row : cases) {
        const Reply reply =
            receiver.send(request_text(row.method, row.target, {{"Authorization", bearer}}));
        EXPECT_EQ(status_and_error(reply), row.answer) << row.method << " " << row.target;
    }
    // The refused POST rows matter most here: IDs such as ".." must not have become file names in
    // either folder.
    EXPECT_EQ(files_in("assistant-journal"), std::vector<std::string>{});
    EXPECT_EQ(files_in("assistant-spool"), std::vector<std::string>{});
}

TEST_F(Routes, UploadChecksInTheirOrder) {
    const std::string p = preset();
    // One byte short of the eight-byte PNG signature, so row c11 shows that a partial signature is
    // not enough.
    const std::string png_prefix("\x89PNG\r\n\x1a", 7);
    struct Case {
        std::string id;
        std::string query;
        std::string body;
        // Empty braces mean that upload works out the right checksum; an empty string is a
        // checksum that is sent and is wrong.
        std::optional<std::string> checksum;
        std::string answer;
    };
    const std::string size_text =
        "400 Bad Request The artwork paper size does not match the selected configured preset";
    const std::string copies_text =
        "400 Bad Request Send copies inside the artwork and use one driver copy";
    // A copies value that reads as a number other than 1 is refused, among them 0 and +2. Text
    // that is no unsigned 32-bit number does not stop the upload: abc, -1, nothing at all, and
    // 4294967296, which is 2^32. For the size, the two sides may be swapped and small differences
    // pass: a width of 210.4 is taken and 210.5 is not. A missing or infinite side never matches.
    const std::vector<Case> cases{
        {"c1",
         "?widthMm=210&heightMm=297",
         pdf,
         {},
         "403 Forbidden This printer preset is not allowed for remote jobs"},
        {"c2",
         "?presetId=other",
         pdf,
         {},
         "403 Forbidden This printer preset is not allowed for remote jobs"},
        {"c3", a4_query(p) + "&copies=2", pdf, {}, copies_text},
        {"c4", a4_query(p) + "&copies=0", pdf, {}, copies_text},
        {"c5", a4_query(p) + "&copies=+2", pdf, {}, copies_text},
        {"c6", a4_query(p) + "&copies=abc", "%PDF-", {}, "202 Accepted "},
        {"c7", a4_query(p) + "&copies=-1", pdf, {}, "202 Accepted "},
        {"c8", a4_query(p) + "&copies=4294967296", pdf, {}, "202 Accepted "},
        {"c9", a4_query(p) + "&copies=", pdf, {}, "202 Accepted "},
        {"c10", a4_query(p), "%PDF", {}, "400 Bad Request Upload a PDF or PNG file"},
        {"c11", a4_query(p), png_prefix, {}, "400 Bad Request Upload a PDF or PNG file"},
        {"c12", a4_query(p), pdf, "", "400 Bad Request Artwork checksum does not match"},
        {"c13", a4_query(p), pdf,
         [] {
             // The digest is right except for its letter case, so the refusal shows that the
             // comparison is exact.
             std::string upper = platform::sha256_hex(pdf);
             for (char& c : upper)
                 c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             return upper;
         }(),
         "400 Bad Request Artwork checksum does not match"},
        {"c14", "?presetId=" + p + "&widthMm=297&heightMm=210", pdf, {}, "202 Accepted "},
        {"c15", "?presetId=" + p + "&widthMm=210.4&heightMm=297", pdf, {}, "202 Accepted "},
        {"c16", "?presetId=" + p + "&widthMm=210.5&heightMm=297", pdf, {}, size_text},
        {"c17", "?presetId=" + p + "&widthMm=210", pdf, {}, size_text},
        {"c18", "?presetId=" + p + "&widthMm=inf&heightMm=297", pdf, {}, size_text},
        {"c19", "?presetId=" + p + "&widthMm=+209.6&heightMm=296.6", pdf, {}, "202 Accepted "},
    };
    // Each row has its own ID. With a repeated one, an earlier accepted upload would be found in
    // the journal and would decide the answer.
    for (const Case& row : cases) {
        EXPECT_EQ(status_and_error(upload(row.id, row.query, row.body, row.checksum)), row.answer)
            << row.id << row.query;
    }
    // Only accepted uploads left files, one record and one artwork each.
    EXPECT_EQ(files_in("assistant-journal"),
              (std::vector<std::string>{"c14.json", "c15.json", "c19.json", "c6.json", "c7.json",
                                        "c8.json", "c9.json"}));
    // Seven rows expect 202, which matches the seven records named above.
    EXPECT_EQ(files_in("assistant-spool").size(), 7u);
}

// Follows one operation ID through its life: stored and queued, printed by the worker, repeated
// unchanged, reused with other artwork, and finally with a damaged record. The order matters,
// since each step starts from the files that the one before it left.
TEST_F(Routes, AnUploadsRecordArtworkAndRepeats) {
    const std::string p = preset();
    const auto sheet_path = receiver.session().home() / "sheet.pdf";
    manual::write_pdf(sheet_path, 1, 210, 297);
    const std::string sheet = testing_support::read_file(sheet_path);
    // The queue may already hold documents, so the test later checks for one more and not for a
    // fixed number.
    const std::size_t documents_before = manual::received_documents("office").size();
    // A full A4 sheet enters the office queue's margins.
    receiver.stop();
    // SetUp has already started the receiver, and settings cannot change while it runs, so it is
    // stopped first and started again with the new one.
    ASSERT_TRUE(receiver.start({{"acceptMarginClipping", true}}).contains("ok"));
    const Reply first = upload("op-1", a4_query(p), sheet);
    ASSERT_EQ(first.head.substr(0, 22), "HTTP/1.1 202 Accepted\r") << first.error;
    const Json answer = first.json();

    const std::filesystem::path artwork = receiver.data() / "assistant-spool" / "op-1.pdf";
    const std::filesystem::path record_path = receiver.data() / "assistant-journal" / "op-1.json";
    // Read straight after the 202, so the artwork must be on disk in full before the device is
    // told that it was accepted.
    EXPECT_EQ(testing_support::read_file(artwork), sheet);
    const std::string sha = platform::sha256_hex(sheet);
    const Json stored_preset = receiver.session().saved_state().at("presets").at(0);
    // The creation time cannot be predicted and is taken from the answer. The signature contains
    // the artwork's digest, so another sheet under the same ID gives another signature.
    const Json expected_record{
        {"acceptMarginClipping", true},
        {"createdAt", answer.at("createdAt")},
        {"file", artwork.string()},
        {"id", "op-1"},
        {"message", "Saved on this computer and waiting to print."},
        {"presetId", p},
        {"presetName", stored_preset.at("preset").at("name")},
        {"presetSignature",
         assistant::preset_signature(json::from_tree<state::StoredPreset>(stored_preset).value())},
        {"sha256", sha},
        {"signature", p + ":1:" + sha},
        {"status", "queued"}};
    // The device gets the record without the file path and the signature. The bodies are compared
    // as text, so key order and spacing count too.
    Json expected_public = expected_record;
    expected_public.erase("file");
    expected_public.erase("signature");
    EXPECT_EQ(first.body, expected_public.dump());

    // The worker prints it; the record keeps what the upload wrote and adds the outcome.
    Json shown;
    // Waits about a minute at most, 600 rounds of 100 ms. "review" ends the wait as well, so that
    // a failed print is reported at once by the assertion below.
    for (int i = 0; i < 600; ++i) {
        shown = receiver.get("/v1/jobs/op-1").json();
        if (shown.value("status", "") == "submitted" || shown.value("status", "") == "review")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(shown.value("status", ""), "submitted") << shown.dump();
    const std::string record = testing_support::read_file(record_path);
    const Json finished = Json::parse(record);
    EXPECT_TRUE(
        std::regex_match(finished.at("runId").get<std::string>(), std::regex("[0-9a-f]{64}")));
    // Built on the record from the upload, so a field that the worker drops or changes beyond
    // those listed here fails the comparison. The run ID is generated, so only its form is
    // checked; the job ID is matched with the history further down.
    Json expected_finished = expected_record;
    expected_finished.update({{"status", "submitted"},
                              {"runId", finished.at("runId")},
                              {"jobId", shown.at("jobId")},
                              {"message",
                               "Accepted by the computer print queue. Check the printer "
                               "for physical completion."}});
    EXPECT_EQ(record, expected_finished.dump());
    // From here on this is the finished public record, which the repeated upload must return as
    // well.
    expected_public = expected_finished;
    expected_public.erase("file");
    expected_public.erase("signature");
    EXPECT_EQ(shown, expected_public);
    // Printed once, as a job of the history with the Assistant as its source.
    EXPECT_EQ(manual::received_documents("office").size(), documents_before + 1);
    const Json jobs = receiver.session().saved_state().at("jobs");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs.at(0).at("id"), shown.at("jobId"));
    EXPECT_EQ(jobs.at(0).at("source"), "assistant");
    EXPECT_EQ(testing_support::read_file(artwork), sheet);

    // The same upload again is answered from the journal and stores nothing new.
    const Reply again = upload("op-1", a4_query(p), sheet);
    EXPECT_EQ(status_and_error(again), "202 Accepted ");
    // The repeat reports the job as submitted, not as queued like the first answer.
    EXPECT_EQ(again.body, expected_public.dump());
    EXPECT_EQ(testing_support::read_file(record_path), record);
    EXPECT_EQ(files_in("assistant-journal"), std::vector<std::string>{"op-1.json"});
    EXPECT_EQ(files_in("assistant-spool"), std::vector<std::string>{"op-1.pdf"});

    // upload works out a fresh checksum for the longer body, so the request passes the checksum
    // check and only the reused ID is left to object to.
    EXPECT_EQ(status_and_error(upload("op-1", a4_query(p), sheet + "other")),
              "409 Conflict Operation ID was already used for different artwork or settings");

    // The text is not JSON. An upload must not take that for an unused ID, because this job has
    // already been printed: it is refused and the damaged record stays untouched. A lookup of the
    // same ID simply finds no job.
    testing_support::write_file(record_path, "x");
    EXPECT_EQ(status_and_error(upload("op-1", a4_query(p), sheet)),
              "503 Service Unavailable The previous job record cannot be read; review the system "
              "print queue");
    EXPECT_EQ(testing_support::read_file(record_path), "x");
    EXPECT_EQ(status_and_error(receiver.get("/v1/jobs/op-1")), "404 Not Found Job not found");
}

// Does without the fixture because it needs two presets with only one of them allowed, and the
// fixture has already started its receiver.
TEST(RoutesPrinters, AllowedReadyPresetsOnly) {
    Receiver receiver(2);
    const std::string allowed = receiver.preset_ids().at(0);
    ASSERT_TRUE(receiver.start({{"presetIds", {allowed}}}).contains("ok"));
    const Reply reply = receiver.get("/v1/printers");
    ASSERT_EQ(reply.head.substr(0, 17), "HTTP/1.1 200 OK\r\n") << reply.error;
    Json state = receiver.session().saved_state();
    ASSERT_EQ(state.at("presets").size(), 2u);
    // The list holds the inner preset object alone, so fields stored beside it, such as
    // snapshotId, do not reach the device.
    EXPECT_EQ(reply.body, Json({{"presets", {state.at("presets").at(0).at("preset")}}}).dump());
    // The sizes the upload's size rule compares with: whole device pixels of the office queue.
    const Json summary = reply.json().at("presets").at(0).at("summary");
    EXPECT_NEAR(summary.at("paperWidthMm").get<double>(), receiver_test::office_a4_width_mm, 0.005);
    EXPECT_NEAR(summary.at("paperHeightMm").get<double>(), receiver_test::office_a4_height_mm,
                0.005);

    // An allowed preset that is no longer ready is neither listed nor taken for uploads.
    state["presets"][0]["preset"]["settingsReady"] = false;
    state["presets"][0]["preset"]["summary"] = nullptr;
    state["presets"][0]["snapshotId"] = nullptr;
    // The state is rewritten under a running receiver and the next requests must follow it, so a
    // preset's readiness cannot be something remembered from the start.
    testing_support::write_file(receiver.data() / "state.json", state.dump());
    EXPECT_EQ(receiver.get("/v1/printers").body, R"({"presets":[]})");
    // The preset is still on the allowed list, so the answer is not 403. Its summary is gone, and
    // with it the paper size that the upload could match.
    const Reply refused = receiver.post("/v1/jobs/r1" + a4_query(allowed), pdf,
                                        {{"x-artwork-sha256", platform::sha256_hex(pdf)}});
    EXPECT_EQ(
        refused.body,
        R"({"error":"The artwork paper size does not match the selected configured preset"})");
}

}  // namespace
