// A rendered strip printed from its session on the test printers: the product is claimed before
// the print and given its outcome after it, a second print is refused, and a reprint copies the
// session into a new, printable one whose print reaches the queue once more.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "booth/support_library.hpp"
#include "booth/support_served_host.hpp"
#include "platform/png_codec.hpp"
#include "support/file_content.hpp"
#include "support/manual_session.hpp"

namespace {

using manual::Json;
using testing_support::read_file;

constexpr const char* kSettingsOk =
    R"({"kind": "print_settings", "ok": true, "options": {"media": "na_index-4x6-ext_6x8in", "copies": "1"}})";
// Expected both for a second print of a submitted product and for the budget check of a product
// that a killed host left claimed.
constexpr const char* kNotReady =
    "This job has already been submitted or needs review. Check Print Center; create a new layout "
    "for an intentional reprint.";

// Writes a 300 by 200 picture with four bytes per pixel, 240,000 in all. Blue is the first byte of
// each pixel, so the loop steps by four and leaves the other channels at 0x80. A different blue
// gives each photo its own content.
void write_png(const std::filesystem::path& path, std::uint8_t blue) {
    std::vector<std::uint8_t> bgra(std::size_t{300} * 200 * 4, 0x80);
    for (std::size_t i = 0; i < bgra.size(); i += 4)
        bgra[i] = blue;
    const auto png = platform::png_encode_bgra(bgra, 300, 200, {}).value();
    testing_support::write_file(path, std::string(png.begin(), png.end()));
}

// A full-height strip of two photos, rendered by the real helper.
Json render_strip(manual::Session& session) {
    // The photos lie in the session's own photo storage, with blue 80 for the first and 160 for
    // the second.
    const auto store = session.data() / "booth-photos" / "capture-1";
    Json photos = Json::array();
    Json slots = Json::array();
    for (int i = 0; i < 2; ++i) {
        const auto photo = store / (std::to_string(i + 1) + ".png");
        write_png(photo, static_cast<std::uint8_t>(80 * (i + 1)));
        photos.push_back(photo.string());
        // The slots start at 3 and 43 and are 36 high, so they end at 39 and 79 and do not
        // overlap. Across, 3 + 44.8 leaves a margin of 3 on the 50.8 wide strip.
        slots.push_back(
            {{"x", 3}, {"y", 3 + 40 * i}, {"width", 44.8}, {"height", 36}, {"photoIndex", i}});
    }
    const Json settings{{"photos", photos},
                        {"eventId", "party"},
                        {"eventName", "Party"},
                        {"mode", "booth"},
                        {"boothTemplate",
                         {{"id", "strip"},
                          {"kind", "booth"},
                          {"width", 50.8},
                          {"height", 152.4},
                          {"slots", slots},
                          {"layers", Json::array()}}}};
    return session.ok("booth_render", {{"settings", settings}});
}

// Gives each test a new session and a preset with saved settings. The constructor uses one of the
// two scripted dialog answers and leaves the other for a test that sets up a preset of its own.
struct Printing : testing::Test {
    Printing() {
        manual::use_test_printers();
        preset = session.new_preset("Booth 4x6", "photo").at("id");
        EXPECT_EQ(session.ok("open_print_settings", {{"presetId", preset}}).at("saved"), true);
    }

    // Goes through call and not ok, so a refusal comes back as an answer that the test can
    // compare.
    Json print(const std::string& id, int copies) {
        return session.call("booth_print", {{"sessionId", id},
                                            {"index", 0},
                                            {"presetId", preset},
                                            {"copies", copies},
                                            {"acceptMarginClipping", true}});
    }
    // Reads the record from disk, so a test can hold what was stored against what the host
    // answered.
    Json record(const std::string& id) const {
        return Json::parse(read_file(session.data() / "booth" / id / "session.json"));
    }

    manual::Session session{{kSettingsOk, kSettingsOk}};
    std::string preset;
};

TEST_F(Printing, AProductPrintsOnceAndAReprintPrintsItAgain) {
    const Json rendered = render_strip(session);
    const std::string id = rendered.at("id");
    // The status has to be "ready" for the print below, so the test ends here with the rendered
    // session in the message if it is not.
    ASSERT_EQ(rendered.at("products").at(0).at("status"), "ready") << rendered.dump();
    const std::size_t before = manual::received_documents("photo").size();

    const Json printed = print(id, 2);
    ASSERT_TRUE(printed.contains("ok")) << printed.dump();
    const Json& product = printed.at("ok").at("products").at(0);
    EXPECT_EQ(product.at("status"), "submitted");
    EXPECT_EQ(product.at("presetId"), preset);
    EXPECT_EQ(product.at("copies"), 2);
    // The answer is the stored record itself, including the outcome of the print.
    EXPECT_EQ(record(id), printed.at("ok"));
    // Two copies arrive as one document of two pages, so copies show in the page count and not in
    // the number of documents.
    ASSERT_EQ(manual::received_documents("photo").size(), before + 1);
    EXPECT_EQ(manual::page_count(manual::received_documents("photo").back()), 2);
    EXPECT_EQ(session.saved_state().at("jobs").at(0).at("copies"), 2);

    // Refused although it asks for a different number of copies: what counts is that the product
    // was submitted, not whether the request is the same.
    EXPECT_EQ(print(id, 1), Json({{"error", kNotReady}}));
    EXPECT_EQ(manual::received_documents("photo").size(), before + 1);

    // `product` refers into `printed`, which stays unchanged, so its path still names the source's
    // artwork after the reprint.
    const std::string source_artwork = read_file(product.at("filePath").get<std::string>());
    const Json reprint = session.ok("booth_reprint", {{"sessionId", id}});
    const std::string reprint_id = reprint.at("id");
    EXPECT_NE(reprint_id, id);
    EXPECT_EQ(reprint.at("reprintOf"), id);
    // For the reprint of an original session, parent and root are the same id.
    EXPECT_EQ(reprint.at("rootSessionId"), id);
    const auto copy = session.data() / "booth" / reprint_id / "1.pdf";
    EXPECT_EQ(reprint.at("products").at(0).at("filePath"), copy.string());
    // The copied products start afresh: ready again, and without the preset that the source was
    // printed with.
    for (const Json& renewed : reprint.at("products")) {
        EXPECT_EQ(renewed.at("status"), "ready");
        EXPECT_FALSE(renewed.contains("presetId"));
    }
    EXPECT_EQ(read_file(copy), source_artwork);
    // The reprint leaves the source's record as the first print wrote it.
    EXPECT_EQ(record(id), printed.at("ok"));

    const Json reprinted = print(reprint_id, 1);
    ASSERT_TRUE(reprinted.contains("ok")) << reprinted.dump();
    EXPECT_EQ(manual::received_documents("photo").size(), before + 2);
}

// A session of two photos accepted onto magnet sheets of two: its sheet becomes a batch session,
// printed like any product, after which the queue lists nothing left to print.
TEST_F(Printing, AnAcceptedSessionsMagnetSheetPrintsOnce) {
    const std::string strip = render_strip(session).at("id");
    // The first render's stored input is taken as the base, so the photos and the strip layout
    // carry over and only the magnet settings are added before rendering again.
    Json settings = Json::parse(read_file(session.data() / "booth" / strip / "input.json"));
    settings["mode"] = "both";
    // Two places to a sheet and a session with two photos: accepting it fills one sheet, hence the
    // single job expected below.
    settings["magnetSheet"] = {{"capacity", 2}};
    settings["magnetPreset"] = preset;
    settings["magnetCopies"] = 1;
    settings["magnetTemplate"] = {
        {"id", "magnet"},
        {"kind", "magnet"},
        {"width", 50},
        {"height", 50},
        {"slots", {{{"x", 2}, {"y", 2}, {"width", 46}, {"height", 46}, {"photoIndex", 0}}}}};
    const std::string id = session.ok("booth_render", {{"settings", settings}}).at("id");
    const Json accepted = session.ok("booth_accept_session", {{"sessionId", id}});
    EXPECT_EQ(accepted.at("session").at("accepted"), true);
    ASSERT_EQ(accepted.at("queue").at("jobs").size(), 1u) << accepted.dump();
    const Json& batch = accepted.at("queue").at("jobs").at(0);
    EXPECT_EQ(batch.at("products").at(0).at("assignedPresetId"), preset);
    const std::size_t before = manual::received_documents("photo").size();

    // The job's id is used like any session id, since the sheet is a session with products of its
    // own.
    const Json printed = print(batch.at("id"), 1);
    ASSERT_TRUE(printed.contains("ok")) << printed.dump();
    EXPECT_EQ(printed.at("ok").at("products").at(0).at("status"), "submitted");
    ASSERT_EQ(manual::received_documents("photo").size(), before + 1);
    // Both magnets are places of the one sheet.
    EXPECT_EQ(manual::page_count(manual::received_documents("photo").back()), 1);
    // The whole answer is compared, so neither a leftover job nor a magnet still waiting for a
    // sheet goes unseen.
    EXPECT_EQ(session.ok("booth_magnet_queue", {{"eventId", "party"}}),
              Json({{"capacity", 2}, {"jobs", Json::array()}, {"pending", 0}}));
}

TEST_F(Printing, ARefusedPrintLeavesTheProductForReview) {
    // Its settings dialog takes the second scripted answer of the fixture.
    const std::string rejecting = session.new_preset("Rejecting", "rejecting").at("id");
    ASSERT_EQ(session.ok("open_print_settings", {{"presetId", rejecting}}).at("saved"), true);
    const std::string id = render_strip(session).at("id");
    // Not the fixture's print, which sends the fixture's own preset. "copies" is left out here,
    // and the record is expected to show 1.
    const Json answer = session.call(
        "booth_print",
        {{"sessionId", id}, {"index", 0}, {"presetId", rejecting}, {"acceptMarginClipping", true}});
    ASSERT_TRUE(answer.contains("error")) << answer.dump();
    // Kept by value, since the record it is taken from is a temporary. The error stored with the
    // product has to be the one the caller was given.
    const Json product = record(id).at("products").at(0);
    EXPECT_EQ(product.at("status"), "review");
    EXPECT_EQ(product.at("error"), answer.at("error"));
    EXPECT_EQ(product.at("copies"), 1);
}

// The record names the artwork; only a regular file inside the booth's session storage is
// printed, and the product stays printable.
TEST_F(Printing, ArtworkOutsideSessionStorageIsNotPrinted) {
    const std::string id = render_strip(session).at("id");
    const auto file = session.data() / "booth" / id / "session.json";
    // A pipe in the right folder and with a PDF's name: its place is allowed, but it is not a
    // regular file.
    const auto fifo = session.data() / "booth" / id / "pipe.pdf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::size_t before = manual::received_documents("photo").size();
    // Three paths to refuse: a file in the data folder but outside the booth's sessions, a real
    // PDF outside the data folder, and the pipe. The PDF is a proper one, so its place is the
    // reason for the refusal and not its content.
    for (const std::filesystem::path& named :
         {session.data() / "state.json", session.home() / "elsewhere.pdf", fifo}) {
        manual::write_pdf(session.home() / "elsewhere.pdf", 1, 50, 150);
        Json edited = record(id);
        edited["products"][0]["filePath"] = named.string();
        testing_support::write_file(file, edited.dump());
        EXPECT_EQ(print(id, 1), Json({{"error", "Artwork is outside session storage"}})) << named;
        // The record equals the edited one, so the refused print left no claim and no error in it.
        EXPECT_EQ(record(id), edited);
    }
    EXPECT_EQ(manual::received_documents("photo").size(), before);
}

// Prints that arrive together each take the lock to check and claim, so the budget sees every
// claim before it: of 12 one-page prints against an event limit of 5, exactly 5 reach the queue.
TEST(PrintsAtOnce, NeverExceedTheEventLimit) {
    booth_test::ServedHost served;
    const std::string preset = booth_test::ready_preset(served);
    // Both limits are 5, but each session prints a single page, so it is the event's limit that is
    // reached.
    testing_support::write_file(
        served.data() / "event-library.json",
        R"({"events":[{"id":"party","settings":{"printLimits":true,"eventPrintLimit":5,"sessionPrintLimit":5}}]})");
    std::vector<std::string> ids;
    for (int i = 0; i < 12; ++i) {
        const std::string id = "booth-at-once-" + std::to_string(i);
        const auto folder = served.data() / "booth" / id;
        manual::write_pdf(folder / "strip.pdf", 1, 50, 150);
        // The records are written by hand with just what these prints need. All 12 share one event
        // and differ in id and artwork.
        const Json record{
            {"id", id},
            {"eventId", "party"},
            {"products",
             {{{"status", "ready"}, {"pages", 1}, {"filePath", (folder / "strip.pdf").string()}}}}};
        testing_support::write_file(folder / "session.json", record.dump());
        ids.push_back(id);
    }
    const std::size_t before = manual::received_documents("photo").size();
    std::vector<std::future<std::string>> prints;
    for (const std::string& id : ids) {
        const std::string line = booth_test::request_line(
            "booth_print", {{"sessionId", id}, {"index", 0}, {"presetId", preset}});
        // std::launch::async starts a thread for each request, so they overlap. With the default
        // policy they could be deferred and run one by one in get(). The line is captured by value
        // because it ends with the loop's turn.
        prints.push_back(std::async(std::launch::async, [&served, line] {
            return booth_test::post_ipc(served.port(), line);
        }));
    }
    int submitted = 0;
    for (auto& print : prints) {
        const Json answer = Json::parse(print.get());
        // Seven of the 12 are refused. The text after the bracket holds counts, so just the
        // beginning of the message is compared.
        if (answer.contains("ok"))
            ++submitted;
        else
            EXPECT_EQ(answer.at("error").get<std::string>().rfind("Event print limit reached (", 0),
                      0u)
                << answer.dump();
    }
    EXPECT_EQ(submitted, 5);
    // Checked at the queue as well as in the answers: a print that was refused but sent all the
    // same would show here.
    EXPECT_EQ(manual::received_documents("photo").size(), before + 5);
    EXPECT_EQ(served.host().wait(), 0);
}

// The host may be writing the file at this moment. With exceptions turned off, text that does not
// parse gives a discarded value, which is not an object, so the caller can try again.
Json parsed_file(const std::filesystem::path& file) {
    return Json::parse(read_file(file), nullptr, false);
}

// The print's job is recorded "submitting" in the history while the queue takes the document.
bool submitting(const std::filesystem::path& data, const std::string& id) {
    // Both files have to show the claim. The checks come before operator[], which must not be used
    // on a const value for a key that is missing.
    const Json state = parsed_file(data / "state.json");
    const Json record = parsed_file(data / "booth" / id / "session.json");
    if (!state.is_object() || !state.contains("jobs") || !record.is_object())
        return false;
    for (const Json& job : state["jobs"]) {
        if (job.value("status", "") == "submitting")
            return record["products"][0]["status"] == "submitting";
    }
    return false;
}

// A host killed while the print path submits leaves the product claimed: after a restart it lists
// for review, the budget counts it, it is refused, and nothing prints it again.
TEST(PrintKilled, LeavesTheProductForReviewAndNothingReprints) {
    booth_test::ServedHost served;
    const std::string preset = booth_test::ready_preset(served);
    const std::string id = "booth-killed";
    const auto folder = served.data() / "booth" / id;
    // Thirty pages, the number that the event limit set after the restart is measured against.
    manual::write_pdf(folder / "thirty.pdf", 30, 50, 150);
    testing_support::write_file(folder / "session.json",
                                Json{{"id", id},
                                     {"eventId", "party"},
                                     {"products",
                                      {{{"status", "ready"},
                                        {"pages", 30},
                                        {"filePath", (folder / "thirty.pdf").string()}}}}}
                                    .dump());
    const std::size_t before = manual::received_documents("photo").size();
    // Sent from a second thread, because the request is still open when the host is killed and
    // this thread has to watch for the moment.
    auto print = std::async(std::launch::async, [&] {
        return booth_test::post_ipc(
            served.port(),
            booth_test::request_line("booth_print", {{"sessionId", id},
                                                     {"index", 0},
                                                     {"presetId", preset},
                                                     {"acceptMarginClipping", true}}));
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls every millisecond to catch the state between claim and outcome. The loop also ends at
    // the deadline, so the state is asserted again before the kill.
    while (!submitting(served.data(), id) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(submitting(served.data(), id));
    served.host().kill_hard();
    // Waits for the request's thread to finish. Its answer is ignored, since the host was killed
    // while it was working on it.
    print.get();
    const std::size_t after_kill = manual::received_documents("photo").size();

    // Written while no host is running. The one copy of 30 pages already claimed uses up the limit
    // of 30 exactly, so one more sheet would exceed it.
    testing_support::write_file(
        served.data() / "event-library.json",
        R"({"events":[{"id":"party","settings":{"printLimits":true,"eventPrintLimit":30,"sessionPrintLimit":100}}]})");
    // A new host on the same data folder: what it knows of the print comes from the files the
    // killed one left.
    testing_support::TestHost again({"--data-dir", served.data().string()}, served.home());
    const Json listing = booth_test::answer_of(again, R"({"cmd":"booth_sessions"})");
    bool listed = false;
    for (const Json& record : listing.at("ok")) {
        if (record["id"] == id) {
            listed = true;
            EXPECT_EQ(record["products"][0]["status"], "review");
        }
    }
    EXPECT_TRUE(listed) << listing.dump();
    // The budget check refuses because of the product's status, while the print below meets the
    // event limit first. The two messages therefore differ for the same product.
    const Json budget = booth_test::answer_of(
        again, booth_test::request_line("booth_check_print_budget",
                                        {{"sessionId", id}, {"indices", {0}}, {"copies", {1}}}));
    EXPECT_EQ(budget, Json({{"error", kNotReady}}));
    const Json print_again = booth_test::answer_of(
        again, booth_test::request_line("booth_print",
                                        {{"sessionId", id}, {"index", 0}, {"presetId", preset}}));
    // "30/30" shows that the interrupted print counts in full, although its outcome is unknown.
    EXPECT_EQ(print_again, Json({{"error",
                                  "Event print limit reached (30/30 sheets). Increase "
                                  "the limit in Printers to continue."}}));
    const Json state = booth_test::answer_of(again, R"({"cmd":"get_app_state"})").at("ok");
    // The job was "submitting" at the kill. The restarted host can tell neither success nor
    // failure, and records that.
    EXPECT_EQ(state.at("jobs").at(0).at("status"), "uncertain");
    // The kill may fall before or after the queue took the document, so both counts are accepted.
    EXPECT_GE(after_kill, before);
    // Gives a late or repeated print half a second to arrive before the count is compared with the
    // one taken after the kill.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(manual::received_documents("photo").size(), after_kill);
}

}  // namespace
