// The job worker and the job list through the test host against the test printers: the main road
// of two devices' jobs, records written while the receiver was stopped, and the list's order.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "assistant/support_receiver.hpp"
#include "platform/crypto_sha256.hpp"
#include "platform/png_codec.hpp"
#include "support/file_content.hpp"
#include "support/plain_writer.hpp"

namespace {

using receiver_test::Json;
using receiver_test::Receiver;
using receiver_test::Reply;

// Compared whole with the listed `message`, so a change of wording in the receiver has to be made
// here too.
const std::string submitted_message =
    "Accepted by the computer print queue. Check the printer for physical completion.";
const std::string bad_artwork = "Saved artwork checksum or location is invalid";

// Waits until the list holds `expected` records, none is being printed and `queued` still wait.
Json settled_jobs(Receiver& receiver, std::size_t expected, std::size_t queued) {
    // Declared outside the loop so that a timeout hands back the last list seen; the caller's own
    // checks then fail on the state that was really reached.
    Json jobs;
    // 600 rounds with a 100 ms pause give a slow machine about a minute of sleep, plus the time of
    // the requests.
    for (int i = 0; i < 600; ++i) {
        jobs = receiver.session().ok("assistant_jobs", Json::object());
        // A record may lack a status or hold a number there: `contains` keeps `at` from throwing,
        // and a number simply compares unequal to the text. Such a record counts neither as
        // processing nor as queued.
        const auto count = [&jobs](const char* status) {
            return static_cast<std::size_t>(
                std::count_if(jobs.begin(), jobs.end(), [status](const Json& job) {
                    return job.contains("status") && job.at("status") == status;
                }));
        };
        // The size alone proves nothing, since records written before the start are listed at
        // once, and no job is "processing" before the first claim. Only the fall of the queued
        // count to the expected rest shows that the worker has finished with everything it may
        // take.
        if (jobs.size() == expected && count("processing") == 0 && count("queued") == queued)
            return jobs;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return jobs;
}

// The page is written beside the data folder, so that the spool and the journal hold only what a
// test puts there. Callers get the bytes and place them under the names they need.
std::string sheet(const Receiver& receiver, const std::string& name) {
    const auto path = receiver.data().parent_path() / name;
    manual::write_pdf(path, 1, 100, 150);
    return testing_support::read_file(path);
}

// A queued record as the upload route writes it, for a spool file that the test writes too.
Json queued_record(const Receiver& receiver, const std::string& id, const std::string& preset,
                   const std::string& bytes, std::uint64_t created_at) {
    // The record is valid as returned: the file lies in the spool under the job's id and the
    // checksum belongs to its bytes. Tests then spoil a single field, so a refusal can be traced
    // to that field.
    const auto artwork = receiver.data() / "assistant-spool" / (id + ".pdf");
    testing_support::write_file(artwork, bytes);
    // The digest goes into the record twice, alone as `sha256` and as the last part of
    // `signature`, which reads preset, ":1:", digest.
    const std::string sha = platform::sha256_hex(bytes);
    return Json{{"acceptMarginClipping", true},
                {"createdAt", created_at},
                {"file", artwork.string()},
                {"id", id},
                {"message", "Saved on this computer and waiting to print."},
                {"presetId", preset},
                {"presetName", "Fixture"},
                {"sha256", sha},
                {"signature", preset + ":1:" + sha},
                {"status", "queued"}};
}

// The file name is separate from the id in the record, so a test can give them different values:
// "a.JSON" holds the job "upper".
void write_record(const Receiver& receiver, const std::string& name, const Json& record) {
    testing_support::write_file(receiver.data() / "assistant-journal" / name, record.dump());
}

// Ten listed records are on disk before the receiver starts. Two print, five go to review and
// three stay queued; each of the eight that must not be submitted has one thing different from a
// good record.
TEST(JobWorker, RecordsWrittenWhileStoppedPrintOnceOrGoToReview) {
    Receiver receiver(2);
    const std::string allowed = receiver.preset_ids().at(0);
    const std::string other = receiver.preset_ids().at(1);
    // Later checks compare with this count, so documents that already lie in the printer's folder
    // do not matter.
    const std::size_t before = manual::received_documents("office").size();
    const std::string bytes = sheet(receiver, "a.pdf");

    // Written before "first" but created after it, 1000 against 900, so the order of writing
    // disagrees with the order of printing that is checked below.
    write_record(receiver, "later.json", queued_record(receiver, "later", allowed, bytes, 1000));
    write_record(receiver, "first.json", queued_record(receiver, "first", allowed, bytes, 900));
    // The oldest record, for a preset that is not in the list given to `start`. It must stay
    // queued without holding up the newer ones.
    write_record(receiver, "not-allowed.json",
                 queued_record(receiver, "not-allowed", other, bytes, 1));
    // The list shows this file and the next, but the worker claims only names that end in exactly
    // ".json", so both jobs stay queued although their content is good.
    write_record(receiver, "a.JSON", queued_record(receiver, "upper", allowed, bytes, 2));
    write_record(receiver, "a", queued_record(receiver, "bare", allowed, bytes, 3));
    // The checksum is taken from the first bytes; the spool file then gets one byte more, so only
    // the comparison with the content can notice it.
    Json replaced = queued_record(receiver, "replaced", allowed, bytes, 4);
    testing_support::write_file(receiver.data() / "assistant-spool" / "replaced.pdf", bytes + " ");
    write_record(receiver, "replaced.json", replaced);
    // The copy outside the spool has the right bytes and therefore the right checksum. Only the
    // check of the location can refuse it.
    Json elsewhere = queued_record(receiver, "elsewhere", allowed, bytes, 5);
    const auto copy = receiver.data() / "elsewhere.pdf";
    testing_support::write_file(copy, bytes);
    elsewhere["file"] = copy.string();
    write_record(receiver, "elsewhere.json", elsewhere);
    // As text this path begins with the spool folder, but ".." leads out of it to the copy made
    // above, whose checksum matches. A comparison of the path's beginning would let it through.
    Json dotted = queued_record(receiver, "dotted", allowed, bytes, 6);
    dotted["file"] = (receiver.data() / "assistant-spool" / ".." / "elsewhere.pdf").string();
    write_record(receiver, "dotted.json", dotted);
    // `queued_record` leaves `presetSignature` out, and the records without it print. Once the
    // field is there it is compared with the preset, and a mismatch sends the job to review.
    Json signature = queued_record(receiver, "signature", allowed, bytes, 7);
    signature["presetSignature"] = std::string(64, '0');
    write_record(receiver, "signature.json", signature);
    // Location and checksum are right here, so the record passes the artwork checks and fails only
    // when it is printed. That is why its message differs from `bad_artwork` and why it appears in
    // the history.
    write_record(receiver, "junk.json",
                 queued_record(receiver, "junk", allowed, "%PDF-junk that is no PDF", 8));
    // What a crash leaves of an atomic write: never listed, never claimed.
    write_record(receiver, ".write-1-2-3.tmp", queued_record(receiver, "tmp", allowed, bytes, 9));

    // Started only after every record is on disk, so the worker meets them together and has to
    // choose the order itself.
    ASSERT_TRUE(
        receiver.start({{"presetIds", {allowed}}, {"acceptMarginClipping", true}}).contains("ok"));
    // All ten begin as "queued". Seven get settled, which leaves "not-allowed", "upper" and
    // "bare", hence 10 and 3. The temporary file is not counted.
    const Json jobs = settled_jobs(receiver, 10, 3);
    std::map<std::string, Json> by_id;
    std::vector<std::string> order;
    for (const Json& job : jobs) {
        // Keyed by the id in the record, because two of the file names do not match their ids.
        by_id[job.at("id")] = job;
        order.push_back(job.at("id"));
        // The local path and the signature used to recognise a repeated upload stay in the journal
        // and must not reach the list.
        EXPECT_FALSE(job.contains("file"));
        EXPECT_FALSE(job.contains("signature"));
    }
    // Newest first.
    EXPECT_EQ(order.front(), "later");
    // By `createdAt` the ends of the list are 1000, then 900, and last 1. The records between them
    // are left unchecked.
    EXPECT_EQ(order.at(1), "first");
    EXPECT_EQ(order.back(), "not-allowed");

    for (const char* printed : {"first", "later"}) {
        EXPECT_EQ(by_id[printed].at("status"), "submitted") << printed;
        EXPECT_EQ(by_id[printed].at("message"), submitted_message);
    }
    // Job ids are compared as text, so this relies on a later job getting an id that sorts higher.
    // It shows that the older record was submitted first.
    EXPECT_LT(by_id["first"].at("jobId").get<std::string>(),
              by_id["later"].at("jobId").get<std::string>());
    for (const char* stays : {"not-allowed", "upper", "bare"})
        EXPECT_EQ(by_id[stays].at("status"), "queued") << stays;
    for (const char* bad : {"replaced", "elsewhere", "dotted"}) {
        EXPECT_EQ(by_id[bad].at("status"), "review") << bad;
        EXPECT_EQ(by_id[bad].at("message"), bad_artwork) << bad;
    }
    EXPECT_EQ(by_id["signature"].at("message"),
              "The printer preset changed. Review the artwork before retrying.");
    EXPECT_EQ(by_id["junk"].at("status"), "review");
    EXPECT_NE(by_id["junk"].at("message"), bad_artwork);
    EXPECT_EQ(manual::received_documents("office").size(), before + 2);
    // The four records refused for their artwork or their preset never become print jobs, so three
    // of the seven settled records have an entry here.
    const Json history = receiver.session().saved_state().at("jobs");
    ASSERT_EQ(history.size(), 3u);  // the two prints and the junk the printer refused
    std::set<std::string> ids;
    for (const Json& job : history) {
        EXPECT_EQ(job.at("source"), "assistant");
        ids.insert(job.at("id").get<std::string>());
    }
    // `jobId` is the link from a journal record to its entry in the print history.
    EXPECT_TRUE(ids.contains(by_id["first"].at("jobId")));
    EXPECT_TRUE(ids.contains(by_id["later"].at("jobId")));

    // A record this run left "submitting" is shown as being printed.
    const Json claimed = Json::parse(
        testing_support::read_file(receiver.data() / "assistant-journal" / "first.json"));
    // The run id is known only from a record that this run has claimed, so it is borrowed from
    // first.json. The preset is one the worker may not use, and the time 2000 puts the record at
    // the head of the list.
    Json mine = queued_record(receiver, "mine", other, bytes, 2000);
    mine["status"] = "submitting";
    mine["runId"] = claimed.at("runId");
    write_record(receiver, "mine.json", mine);
    const Json listed = receiver.session().ok("assistant_jobs", Json::object());
    EXPECT_EQ(listed.at(0).at("id"), "mine");
    // "submitting" is the word on disk and "processing" the word shown; the file itself is not
    // rewritten for the list.
    EXPECT_EQ(listed.at(0).at("status"), "processing");
    EXPECT_EQ(listed.at(0).at("message"), "Submitting to the computer print queue.");
}

// The record claims to be in the middle of a submission by a run with another id. Whether its
// print came out is unknown, so it may only be shown for review.
TEST(JobWorker, ASubmittingRecordIsShownByItsRunAndNeverPrintedAgain) {
    Receiver receiver;
    const std::string preset = receiver.preset_ids().at(0);
    const std::string bytes = sheet(receiver, "a.pdf");
    Json left = queued_record(receiver, "left", preset, bytes, 1);
    left["status"] = "submitting";
    left["runId"] = std::string(64, 'e');
    write_record(receiver, "left.json", left);
    // Kept to prove below that "review" is worked out while listing and is not written back to the
    // record.
    const std::string on_disk =
        testing_support::read_file(receiver.data() / "assistant-journal" / "left.json");
    ASSERT_TRUE(receiver.start().contains("ok"));
    // Nothing signals that a job was left alone, so the worker simply gets 800 ms in which a wrong
    // claim would show.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const Json jobs = receiver.session().ok("assistant_jobs", Json::object());
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs.at(0).at("status"), "review");
    EXPECT_EQ(jobs.at(0).at("message"),
              "Submission was interrupted. Check the computer queue before reprinting.");
    EXPECT_EQ(testing_support::read_file(receiver.data() / "assistant-journal" / "left.json"),
              on_disk);
    // An empty history shows that the record was not submitted a second time.
    EXPECT_EQ(receiver.session().saved_state().at("jobs").size(), 0u);
}

// The receiver is never started here, so no worker touches the records and the list is answered
// from the journal alone.
TEST(JobWorker, TheListKeepsTheNewestHundredAndPutsRecordsWithoutATimeLast) {
    Receiver receiver;
    // Times run from 1000 to 1149. The newest hundred are 1149 down to 1050, which are r149 down
    // to r50.
    for (int i = 0; i < 150; ++i) {
        write_record(
            receiver, "r" + std::to_string(i) + ".json",
            Json{
                {"id", "r" + std::to_string(i)}, {"createdAt", 1000 + i}, {"status", "submitted"}});
    }
    const Json listed = receiver.session().ok("assistant_jobs", Json::object());
    ASSERT_EQ(listed.size(), 100u);
    EXPECT_EQ(listed.front().at("id"), "r149");
    EXPECT_EQ(listed.back().at("id"), "r50");

    // Empties the journal but keeps the folder, so the second half counts only its own records.
    for (const auto& entry :
         std::filesystem::directory_iterator(receiver.data() / "assistant-journal"))
        std::filesystem::remove(entry.path());
    write_record(receiver, "none.json", Json{{"id", "none"}, {"status", "queued"}});
    // None of the first three values is a whole number from zero up, so they cannot serve as a
    // time. The last is the largest unsigned 64-bit value; read as signed it would become -1 and
    // lose its place at the head.
    for (const auto& [name, created] : std::vector<std::pair<std::string, Json>>{
             {"text", "5"}, {"negative", -1}, {"fraction", 1.5}, {"huge", 18446744073709551615ull}})
        write_record(receiver, name + ".json", Json{{"id", name}, {"createdAt", created}});
    testing_support::write_file(receiver.data() / "assistant-journal" / "broken.json", "{");
    const Json mixed = receiver.session().ok("assistant_jobs", Json::object());
    // Six files were written and five are listed: "broken" is not complete JSON and is left out,
    // while a record with a missing or useless time still appears.
    ASSERT_EQ(mixed.size(), 5u);
    EXPECT_EQ(mixed.front().at("id"), "huge");
}

}  // namespace

namespace {

std::string photo_png() {
    // 6 × 8 inches at 100 DPI.
    const std::uint32_t width = 600;
    const std::uint32_t height = 800;
    // Four bytes a pixel, 600 * 800 * 4 = 1,920,000 in all. The first factor is widened so that
    // the product is computed as `size_t`.
    std::vector<std::uint8_t> bgra(std::size_t{width} * height * 4, 0x80);
    platform::PngEncoding encoding;
    encoding.dpi = 100;
    const auto png = platform::png_encode_bgra(bgra, width, height, encoding);
    return std::string(png->begin(), png->end());
}

// Follows two uploads over HTTP, a PDF and a PNG, each to the queue of its own preset, up to the
// history, the printers' folders and the spool.
TEST(JobWorker, TwoDevicesJobsPrintOnTheirQueues) {
    Receiver receiver(1, {receiver_test::photo_6x8_settings});
    const std::string office = receiver.preset_ids().at(0);
    const Json photo_preset = receiver.session().new_preset("Photo 6x8", "photo");
    const std::string photo = photo_preset.at("id");
    // The new preset needs its print settings saved before the receiver is started with it.
    ASSERT_EQ(receiver.session().ok("open_print_settings", {{"presetId", photo}}).at("saved"),
              true);
    ASSERT_TRUE(receiver.start({{"presetIds", {office, photo}}, {"acceptMarginClipping", true}})
                    .contains("ok"));
    const std::size_t office_before = manual::received_documents("office").size();
    const std::size_t photo_before = manual::received_documents("photo").size();

    const std::string pdf = sheet(receiver, "a.pdf");
    const std::string png = photo_png();
    // The answer comes when the job is stored, not when it is printed, so it says "queued"; the
    // result has to be polled. The header carries the digest of exactly the bytes in the body.
    const Reply pdf_reply =
        receiver.post("/v1/jobs/pdf-job?presetId=" + office + "&widthMm=210&heightMm=297", pdf,
                      {{"x-artwork-sha256", platform::sha256_hex(pdf)}});
    EXPECT_EQ(pdf_reply.json().value("status", ""), "queued") << pdf_reply.body;
    // 6 inches are 152.4 mm and 8 inches are 203.2 mm, so the stated size agrees with the 600 by
    // 800 pixels at 100 DPI.
    const Reply png_reply =
        receiver.post("/v1/jobs/png-job?presetId=" + photo + "&widthMm=152.4&heightMm=203.2", png,
                      {{"x-artwork-sha256", platform::sha256_hex(png)}});
    EXPECT_EQ(png_reply.json().value("status", ""), "queued") << png_reply.body;

    const Json jobs = settled_jobs(receiver, 2, 0);
    ASSERT_EQ(jobs.size(), 2u);
    // The PNG was sent second and is therefore the newer job.
    EXPECT_EQ(jobs.at(0).at("id"), "png-job");
    EXPECT_EQ(jobs.at(1).at("id"), "pdf-job");
    const Json history = receiver.session().saved_state().at("jobs");
    ASSERT_EQ(history.size(), 2u);
    for (const Json& job : jobs) {
        EXPECT_EQ(job.at("status"), "submitted") << job.dump();
        EXPECT_EQ(job.at("message"), submitted_message);
        // Both jobs are settled, so asking for a single one must give exactly the object that the
        // list gave.
        const Reply shown = receiver.get("/v1/jobs/" + job.at("id").get<std::string>());
        EXPECT_EQ(shown.json(), job);
        // A job without `jobId` yields "" here and fails the check with its text, where `at` would
        // throw.
        EXPECT_TRUE(std::any_of(history.begin(), history.end(), [&](const Json& entry) {
            return entry.at("id") == job.value("jobId", "") && entry.at("source") == "assistant";
        })) << job.dump();
    }
    // One document more on each queue; a job sent to the wrong printer would show as two on one
    // and none on the other.
    EXPECT_EQ(manual::received_documents("office").size(), office_before + 1);
    EXPECT_EQ(manual::received_documents("photo").size(), photo_before + 1);
    // The artwork stays in the spool after printing, under an extension that follows the kind of
    // upload.
    EXPECT_TRUE(std::filesystem::exists(receiver.data() / "assistant-spool" / "png-job.png"));
}

}  // namespace

namespace {

// Hand-edited records: listed as they are, never a print of a file outside the spool.
TEST(JobWorker, HandEditedRecordsAreSkippedOrReviewed) {
    Receiver receiver;
    const std::string preset = receiver.preset_ids().at(0);
    const std::string bytes = sheet(receiver, "a.pdf");
    const std::size_t before = manual::received_documents("office").size();
    // A status or a preset id of the wrong type must not stop the scan. Neither record matches
    // what the worker looks for, so both are listed unchanged and never claimed.
    Json status_number = queued_record(receiver, "status-number", preset, bytes, 1);
    status_number["status"] = 5;
    Json preset_number = queued_record(receiver, "preset-number", preset, bytes, 2);
    preset_number["presetId"] = 1;
    // The file named here exists under the data folder, but the stored path has to be the full
    // one; a relative path counts as a wrong location.
    Json relative = queued_record(receiver, "relative", preset, bytes, 3);
    relative["file"] = "assistant-spool/relative.pdf";
    // The same digest in capital letters. Checksums are compared as text, so it counts as a
    // mismatch although its value is equal.
    Json capitals = queued_record(receiver, "capitals", preset, bytes, 4);
    std::string upper = capitals.at("sha256");
    // `std::toupper` is undefined for negative values, hence the cast to unsigned char; digits
    // pass through unchanged.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    capitals["sha256"] = upper;
    // A FIFO in the artwork's place, oldest of all: opening it must not wait for a writer.
    Json fifo = queued_record(receiver, "fifo", preset, bytes, 0);
    const auto fifo_path = receiver.data() / "assistant-spool" / "fifo.pdf";
    // `queued_record` has just written a regular file there, and `mkfifo` fails when the path
    // exists.
    std::filesystem::remove(fifo_path);
    ASSERT_EQ(::mkfifo(fifo_path.c_str(), 0600), 0);
    for (const Json& record : {status_number, preset_number, relative, capitals, fifo})
        write_record(receiver, record.at("id").get<std::string>() + ".json", record);
    ASSERT_TRUE(receiver.start().contains("ok"));

    // Three of the five go to review and "preset-number" is the one still queued. "status-number"
    // counts as neither, since 5 equals no text. If the FIFO, first by its time 0, blocked the
    // worker, this wait would run out.
    const Json jobs = settled_jobs(receiver, 5, 1);
    std::map<std::string, Json> by_id;
    for (const Json& job : jobs)
        by_id[job.at("id")] = job;
    EXPECT_EQ(by_id["status-number"].at("status"), 5);
    EXPECT_EQ(by_id["preset-number"].at("status"), "queued");
    for (const char* bad : {"relative", "capitals", "fifo"}) {
        EXPECT_EQ(by_id[bad].at("status"), "review") << bad;
        EXPECT_EQ(by_id[bad].at("message"), bad_artwork) << bad;
    }
    EXPECT_EQ(manual::received_documents("office").size(), before);

    // A good upload after the five bad records shows that the worker is still alive and printing.
    const Reply upload =
        receiver.post("/v1/jobs/after?presetId=" + preset + "&widthMm=210&heightMm=297", bytes,
                      {{"x-artwork-sha256", platform::sha256_hex(bytes)}});
    EXPECT_EQ(upload.json().value("status", ""), "queued") << upload.body;
    // Six records now, with "preset-number" still the only one queued.
    const Json after = settled_jobs(receiver, 6, 1);
    EXPECT_EQ(after.at(0).at("id"), "after");
    EXPECT_EQ(after.at(0).at("status"), "submitted") << after.at(0).dump();
    EXPECT_EQ(manual::received_documents("office").size(), before + 1);

    // Nobody may be left waiting in the FIFO's open; a writer opening it would release them.
    const int writer = ::open(fifo_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_LT(writer, 0) << "a reader still waits on the FIFO";
    if (writer >= 0)
        ::close(writer);
}

}  // namespace
