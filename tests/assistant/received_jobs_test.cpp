// The received-job records in process: how a stored record is shown, the replay decision, the
// write order of an upload and the cross-process journal lock.
#include <sys/file.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <future>

#include "assistant/received_jobs.hpp"
#include "support/file_content.hpp"
#include "support/temp_folder.hpp"

namespace {

using Json = nlohmann::json;

// Holds the private fields and also one the program does not know, which must come through both
// showing and storing untouched.
const Json stored{{"createdAt", 5},     {"file", "/x/assistant-spool/a.pdf"},
                  {"id", "a"},          {"message", "Saved on this computer and waiting to print."},
                  {"presetId", "p"},    {"signature", "p:1:abc"},
                  {"status", "queued"}, {"unknown", {{"kept", true}}}};

// Takes the record by value, so the shared `stored` stays as it is. `update` replaces fields that
// exist and adds the others.
Json with(Json record, const Json& changes) {
    record.update(changes);
    return record;
}

TEST(ReceivedJobs, PublicRecords) {
    // The public form is the stored record without the path and the signature; the expected values
    // below build on it.
    Json shown = stored;
    shown.erase("file");
    shown.erase("signature");
    const Json submitting = with(stored, {{"status", "submitting"}, {"runId", "run-1"}});
    const Json processing = with(shown, {{"status", "processing"},
                                         {"message", "Submitting to the computer print queue."},
                                         {"runId", "run-1"}});
    const Json interrupted = with(
        shown,
        {{"status", "review"},
         {"message", "Submission was interrupted. Check the computer queue before reprinting."},
         {"runId", "run-1"}});
    // A stored record, the id of the current run if there is one, and what the list should show.
    struct Case {
        Json record;
        std::optional<std::string> run;
        Json shown;
    };
    // Only "submitting" depends on the run: the same id gives "processing", another id or none
    // gives "review". A run id stored as the number 7 does not equal the text "7", so it counts as
    // interrupted too. Other statuses keep theirs, and a record that is no object is returned as
    // it is.
    const std::vector<Case> cases{
        {stored, "run-1", shown},
        {submitting, "run-1", processing},
        {submitting, "run-2", interrupted},
        {submitting, std::nullopt, interrupted},
        {with(stored, {{"status", "submitting"}, {"runId", 7}}), "7",
         with(interrupted, {{"runId", 7}})},
        {with(stored, {{"status", "submitted"}, {"jobId", "j"}}), "run-1",
         with(shown, {{"status", "submitted"}, {"jobId", "j"}})},
        {Json::array({1, 2}), "run-1", Json::array({1, 2})},
    };
    for (const Case& row : cases)
        EXPECT_EQ(assistant::public_job(row.record, row.run), row.shown) << row.record.dump();
}

TEST(ReceivedJobs, ReplayAndPersist) {
    testing_support::TempFolder data;
    const auto journal = data.path() / "assistant-journal" / "a.json";
    const auto spool = data.path() / "assistant-spool" / "a.pdf";
    // Without a record there is nothing to replay, and the empty result lets the upload go on.
    EXPECT_FALSE(assistant::received_replay(journal, "p:1:abc", "run"));

    const std::string artwork = "%PDF-1.4";
    // The span only points into `artwork`, which has to live as long as it is used.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(artwork.data()),
                                              artwork.size());
    const assistant::Answer stored_answer =
        assistant::persist_received(spool, bytes, journal, stored, "run");
    EXPECT_EQ(stored_answer.status, 202);
    EXPECT_EQ(stored_answer.body, assistant::public_job(stored, "run"));
    // The journal keeps the full record, with the path and the signature that the answer leaves
    // out; the worker and the replay check need them.
    EXPECT_EQ(testing_support::read_file(journal), stored.dump());
    EXPECT_EQ(testing_support::read_file(spool), artwork);

    // The same signature means the same upload sent again, so it gets the first answer and no
    // second job.
    const auto same = assistant::received_replay(journal, "p:1:abc", "run");
    ASSERT_TRUE(same);
    EXPECT_EQ(same->status, 202);
    EXPECT_EQ(same->body, assistant::public_job(stored, "run"));
    // One character differs, "abd" against "abc": the id is already taken by another upload, which
    // is a conflict.
    EXPECT_EQ(assistant::received_replay(journal, "p:1:abd", "run")->status, 409);
    // An unreadable record must not count as absent, or the same artwork could be printed twice;
    // the caller gets an error.
    testing_support::write_file(journal, "x");
    EXPECT_EQ(assistant::received_replay(journal, "p:1:abc", "run")->body,
              Json({{"error",
                     "The previous job record cannot be read; review the system print "
                     "queue"}}));

    // A record that cannot be written leaves the artwork in the spool.
    std::filesystem::remove(journal);
    // A folder in the record's place makes writing the record fail while the spool can still be
    // written.
    std::filesystem::create_directories(journal);
    const std::string other = "%PDF-2.0";
    const assistant::Answer failed = assistant::persist_received(
        spool,
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(other.data()),
                                      other.size()),
        journal, stored, "run");
    EXPECT_EQ(failed.status, 503);
    // `rfind` with position 0 tests only the beginning; the rest of the text depends on the
    // system's error.
    EXPECT_EQ(failed.body.at("error").get<std::string>().rfind("Could not save app data: ", 0), 0u);
    // The new bytes are in the spool although the answer is 503, which shows that the artwork is
    // written before the record. In that order a record never names artwork that was not yet
    // saved.
    EXPECT_EQ(testing_support::read_file(spool), other);
}

// The lock is the whole file's flock, waited for while another open file holds it.
TEST(ReceivedJobs, TheJournalLockWaitsForAnotherHolder) {
    testing_support::TempFolder data;
    auto first = assistant::journal_lock(data.path());
    ASSERT_TRUE(first) << first.error();
    const auto path = data.path() / "assistant-private" / "journal.lock";
    // Without close-on-exec a program started meanwhile would inherit the descriptor and keep the
    // lock held after its release here.
    EXPECT_EQ(::fcntl(first->get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    // `flock` belongs to the open file and not to the process, so opening the path again is enough
    // to act as another holder. LOCK_NB makes the attempt fail at once where it would otherwise
    // wait.
    const int other = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);

    // The second request blocks, so it runs on a thread of its own. Still waiting after 300 ms
    // shows that it neither fails nor ignores the first holder.
    auto second =
        std::async(std::launch::async, [&] { return assistant::journal_lock(data.path()); });
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    // Closing the first descriptor releases the lock, and the waiting call must then finish well
    // within the ten seconds.
    first->reset();
    ASSERT_EQ(second.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(second.get());
    ::close(other);
    struct stat metadata {};
    ::stat(path.parent_path().c_str(), &metadata);
    // The mask keeps the permission bits together with the set-id and sticky bits, so the folder
    // must be open to its owner and to nobody else.
    EXPECT_EQ(metadata.st_mode & 07777, 0700u);
}

}  // namespace
