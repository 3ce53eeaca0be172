/*
 * Prints queued journal records one at a time on a detached thread. Each turn of the thread runs
 * process_next, which claims a record, checks its artwork, prints it and writes the outcome. The
 * record's file carries the state: "queued" becomes "submitting" on disk before printing starts,
 * and then "submitted" or "review". Only "queued" records can be claimed, so a job cut off midway
 * is not printed again. The backend lock is held for the claim and for the final write, but not
 * while printing.
 */
#include "assistant/job_worker.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <boost/asio/use_future.hpp>

#include <algorithm>
#include <chrono>
#include <thread>

#include "assistant/received_jobs.hpp"
#include "assistant/thread_census.hpp"
#include "platform/crypto_sha256.hpp"
#include "platform/file_descriptor.hpp"
#include "platform/file_read.hpp"
#include "state/atomic_write.hpp"

namespace assistant {

namespace {

constexpr std::chrono::milliseconds idle_wait{250};
constexpr std::string_view bad_artwork_text = "Saved artwork checksum or location is invalid";
constexpr std::string_view submitted_message =
    "Accepted by the computer print queue. Check the printer for physical completion.";

// A missing key or a value of another type reads as empty text, so a damaged record does not throw
// here; an empty file name is later refused by artwork_intact.
std::string text_of(const json::Tree& record, const char* key) {
    const auto found = record.find(key);
    return found != record.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The record is whatever JSON the file held, so its type and both fields are tested before use. A
// job for a preset that is not allowed simply stays queued.
bool claimable(const json::Tree& record, const std::vector<std::string>& allowed) {
    if (!record.is_object())
        return false;
    const auto status = record.find("status");
    const auto preset = record.find("presetId");
    return status != record.end() && *status == "queued" && preset != record.end() &&
           preset->is_string() &&
           std::find(allowed.begin(), allowed.end(), preset->get<std::string>()) != allowed.end();
}

std::optional<json::Tree> read_record(const std::filesystem::path& path) {
    const platform::FileContent content = platform::read_whole_file(path);
    if (content.error_number != 0)
        return std::nullopt;
    auto record = json::parse_tree(content.bytes);
    if (!record)
        return std::nullopt;
    return std::move(record).take();
}

Status write_record(const std::filesystem::path& path, const json::Tree& record) {
    return state::atomic_write(path, json::dump_compact(record));
}

json::Tree outcome(json::Tree record, const Result<std::string>& printed) {
    if (printed) {
        record["status"] = "submitted";
        record["jobId"] = *printed;
        record["message"] = submitted_message;
    } else {
        // A failed print does not go back to "queued", so the worker will not try it again by
        // itself.
        record["status"] = "review";
        record["message"] = printed.error();
    }
    return record;
}

PrintOrder order_of(const json::Tree& record) {
    const auto margin = record.find("acceptMarginClipping");
    const auto signature = record.find("presetSignature");
    PrintOrder order;
    order.artwork = text_of(record, "file");
    order.preset_id = text_of(record, "presetId");
    // Only a JSON true accepts clipping; a missing field, or the text "true", counts as false.
    order.accept_margin_clipping = margin != record.end() && *margin == true;
    if (signature != record.end() && signature->is_string())
        order.expected_signature = signature->get<std::string>();
    return order;
}

// Both parameters are references held across suspensions, so the caller must keep them alive until
// this task ends; process_next does so in its own frame.
platform::Task<Result<std::string>> print_claimed(const AppHandle& app, const json::Tree& record) {
    const auto intact_job = [&app, &record] {
        return artwork_intact(app.data_dir, text_of(record, "file"), text_of(record, "sha256"));
    };
    // Hashing reads the whole file, so it goes through run_blocking. Below, a check that gave no
    // answer counts the same as a failed one, and nothing is printed.
    auto intact = co_await platform::run_blocking(*app.runtime, intact_job);
    if (!intact || !*intact)
        co_return fail(std::string(bad_artwork_text));
    auto printing = app.print(order_of(record));
    co_return co_await std::move(printing);
}

}  // namespace

std::optional<Claimed> claim_next(const std::filesystem::path& data_dir,
                                  const std::vector<std::string>& allowed_preset_ids,
                                  const std::string& run_id, JournalIndex& index) {
    // Held until the return, so that reading the record, testing it and marking it are one step
    // for others that take this lock.
    auto lock = journal_lock(data_dir);
    if (!lock)
        return std::nullopt;
    std::vector<QueuedRecord> waiting = index.queued(data_dir / journal_folder, allowed_preset_ids);
    // Oldest first; the order of jobs with equal times is not fixed.
    std::sort(waiting.begin(), waiting.end(), [](const QueuedRecord& a, const QueuedRecord& b) {
        return a.created_at < b.created_at;
    });
    for (const QueuedRecord& next : waiting) {
        // Read again: the index knows the file as it was at its last scan.
        std::optional<json::Tree> record = read_record(next.path);
        // The file may have changed or gone since the scan; such a record is passed over and the
        // next one tried.
        if (!record || !claimable(*record, allowed_preset_ids))
            continue;
        (*record)["status"] = "submitting";
        (*record)["runId"] = run_id;
        // Without the claim on disk the job could be claimed a second time, so the whole attempt
        // ends here and nothing is printed.
        if (!write_record(next.path, *record))
            return std::nullopt;
        return Claimed{next.path, std::move(*record)};
    }
    return std::nullopt;
}

bool artwork_intact(const std::filesystem::path& data_dir, const std::string& file,
                    const std::string& sha256) {
    const std::filesystem::path artwork(file);
    const std::string name = artwork.filename().string();
    // The path comes from the record and must lie directly in the spool folder. The comparison is
    // by text: "<spool>/../x" has the parent "<spool>/.." and fails. "<spool>/.." itself has the
    // right parent, which is why the names are tested too.
    if (artwork.parent_path() != data_dir / spool_folder || name.empty() || name == "." ||
        name == "..")
        return false;
    // Without blocking: a FIFO put in the artwork's place would hold the worker until a writer
    // came; anything but a regular file is refused below.
    const platform::UniqueFd opened(
        ::open(artwork.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat metadata {};
    // The type is asked of the open descriptor, and the hash below reads through the same one, so
    // both speak of the same file even if the path is replaced meanwhile.
    if (!opened.ok() || ::fstat(opened.get(), &metadata) != 0 || !S_ISREG(metadata.st_mode))
        return false;
    const auto digest = platform::sha256_of_file(opened.get());
    return digest && platform::to_hex(*digest) == sha256;
}

// The parameters are taken by value because the coroutine's frame must own them while it is
// suspended.
platform::Task<bool> process_next(AppHandle app, std::vector<std::string> allowed_preset_ids,
                                  std::string run_id, std::shared_ptr<JournalIndex> index) {
    std::optional<Claimed> claimed;
    {
        // The block ends this hold before printing; otherwise everyone waiting for the backend
        // lock would wait for the whole print.
        const auto held = co_await app.backend_lock->wait();
        auto claim_job = [&] {
            return claim_next(app.data_dir, allowed_preset_ids, run_id, *index);
        };
        auto answer = co_await platform::run_blocking(*app.runtime, claim_job);
        if (answer)
            claimed = std::move(answer).take();
    }
    // False tells the worker thread that there was nothing to do and that it may sleep.
    if (!claimed)
        co_return false;
    const Result<std::string> printed = co_await print_claimed(app, claimed->record);
    const json::Tree finished = outcome(std::move(claimed->record), printed);
    const auto held = co_await app.backend_lock->wait();
    // A failed write leaves the job "submitting": shown for review, never printed again.
    (void)write_record(claimed->path, finished);
    co_return true;
}

void start_worker_thread(AppHandle app, std::vector<std::string> allowed_preset_ids,
                         std::string run_id, std::shared_ptr<std::atomic<bool>> stop) {
    auto counted = std::make_unique<CountedThread>();
    std::thread([app = std::move(app), allowed = std::move(allowed_preset_ids),
                 run_id = std::move(run_id), stop = std::move(stop),
                 counted = std::move(counted)]() mutable {
        // Moved into the first local of the body, so it is released last, on whichever way the
        // thread leaves.
        const std::unique_ptr<CountedThread> counting = std::move(counted);
        // One index serves all steps of this thread, so what it learned in one scan is there for
        // the next.
        const auto index = std::make_shared<JournalIndex>();
        // The flag is read only between steps: a print in progress runs to its end, and an idle
        // worker notices a stop after the rest of its 250 ms sleep.
        while (!stop->load()) {
            bool worked = false;
            try {
                // get() blocks until the step is done, which keeps this thread to one job at a
                // time, and rethrows what the step threw.
                worked = boost::asio::co_spawn(app.runtime->executor(),
                                               process_next(app, allowed, run_id, index),
                                               boost::asio::use_future)
                             .get();
            } catch (...) {
                // The run time stopped at exit and dropped the step.
                return;
            }
            // Sleeps only after an empty look, so several queued jobs follow each other without a
            // pause.
            if (!worked)
                std::this_thread::sleep_for(idle_wait);
        }
    }).detach();
}

}  // namespace assistant
