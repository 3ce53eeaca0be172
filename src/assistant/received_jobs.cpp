/*
 * Stores received jobs on disk and turns their records into what callers may see. received_replay
 * answers for an operation ID that already has a record; when it gives none, persist_received can
 * store the new job. Neither takes the lock, so a caller has to hold journal_lock across both for
 * the check and the write to act as one step. Records go out through public_job, both in answers
 * and in the list.
 */
#include "assistant/received_jobs.hpp"

#include <sys/stat.h>

#include "assistant/http_response.hpp"
#include "assistant/identity.hpp"
#include "platform/file_private.hpp"
#include "platform/file_read.hpp"
#include "platform/file_wait_lock.hpp"
#include "state/atomic_write.hpp"

namespace assistant {

namespace {

constexpr std::size_t listed_jobs = 100;

}  // namespace

// The lock file lies inside the private folder, so the folder has to exist before the lock can be
// opened.
Result<platform::UniqueFd> journal_lock(const std::filesystem::path& data_dir) {
    const std::filesystem::path folder = data_dir / private_folder;
    TRY(platform::create_private_folder(folder));
    return platform::lock_file_waiting(folder / journal_lock_file);
}

// Works on its own copy, so the status and message set here are not written back to the journal.
json::Tree public_job(json::Tree record, std::optional<std::string_view> run_id) {
    if (!record.is_object())
        return record;
    record.erase("signature");
    record.erase("file");
    const auto status = record.find("status");
    if (status == record.end() || *status != "submitting")
        return record;
    // Without a run ID, or with a record that has no string "runId", the claim counts as another
    // run's. A record claimed by run "a" thus shows as "review" to run "b", since nobody in "b" is
    // still submitting it.
    const auto claimed_by = record.find("runId");
    const bool this_run = run_id && claimed_by != record.end() && claimed_by->is_string() &&
                          claimed_by->get<std::string>() == *run_id;
    if (this_run) {
        record["status"] = "processing";
        record["message"] = "Submitting to the computer print queue.";
    } else {
        record["status"] = "review";
        record["message"] =
            "Submission was interrupted. Check the computer queue before reprinting.";
    }
    return record;
}

json::Tree list_jobs(const std::filesystem::path& data_dir,
                     std::optional<std::string_view> run_id) {
    std::vector<std::pair<std::uint64_t, json::Tree>> records;
    // With the error code given, a missing journal folder yields an empty listing instead of an
    // exception.
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(data_dir / journal_folder, error)) {
        if (entry.path().filename().string().starts_with('.'))
            continue;
        const platform::FileContent content = platform::read_whole_file(entry.path());
        if (content.error_number != 0)
            continue;
        auto record = json::parse_tree(content.bytes);
        if (!record)
            continue;
        // A record that is no object, or has no unsigned "createdAt", counts as time 0 and sorts
        // last.
        const auto created = record->is_object() ? record->find("createdAt") : record->end();
        const std::uint64_t at = created != record->end() && created->is_number_unsigned()
                                     ? created->get<std::uint64_t>()
                                     : 0;
        records.emplace_back(at, public_job(std::move(record).take(), run_id));
    }
    // Sorting comes before the cut, so with 130 records the 30 oldest are dropped. Equal times
    // keep the order in which the folder listed them.
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    json::Tree listed = json::Tree::array();
    for (std::size_t i = 0; i < records.size() && i < listed_jobs; ++i)
        listed.push_back(std::move(records[i].second));
    return listed;
}

std::optional<Answer> received_replay(const std::filesystem::path& journal_path,
                                      std::string_view signature,
                                      std::optional<std::string_view> run_id) {
    struct stat metadata {};
    if (::stat(journal_path.c_str(), &metadata) != 0)
        return std::nullopt;
    const platform::FileContent content = platform::read_whole_file(journal_path);
    auto record = content.error_number == 0 ? json::parse_tree(content.bytes)
                                            : Result<json::Tree>(fail("unreadable"));
    // The file exists, so the ID was used even though its record cannot be read. Returning none
    // here would let the caller take the job as new and print it twice.
    if (!record) {
        return Answer{http_unavailable, error_body("The previous job record cannot be read; review "
                                                   "the system print queue")};
    }
    const auto stored = record->is_object() ? record->find("signature") : record->end();
    if (!record->is_object() || stored == record->end() || !stored->is_string() ||
        stored->get<std::string>() != signature) {
        return Answer{
            http_conflict,
            error_body("Operation ID was already used for different artwork or settings")};
    }
    // A repeat of the same request gets the job's present state, not a second job.
    return Answer{http_accepted, public_job(std::move(record).take(), run_id)};
}

Answer persist_received(const std::filesystem::path& spool_path,
                        std::span<const std::uint8_t> artwork,
                        const std::filesystem::path& journal_path, const json::Tree& record,
                        std::optional<std::string_view> run_id) {
    // The artwork goes first: if the record's write then fails, only a spool file without a record
    // is left. The other order could leave a queued record whose artwork is missing.
    if (auto written = state::atomic_write(spool_path, artwork); !written)
        return Answer{http_unavailable, error_body(written.error())};
    if (auto written = state::atomic_write(journal_path, json::dump_compact(record)); !written)
        return Answer{http_unavailable, error_body(written.error())};
    return Answer{http_accepted, public_job(record, run_id)};
}

}  // namespace assistant
