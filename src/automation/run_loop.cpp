/*
 * Drives one hot-folder run from start to stop. It first retries archiving for journal entries
 * that were already submitted, then takes turns: scan the incoming folder, pick the files that
 * have stopped changing, and take them one at a time through freezing, inspection, submission and
 * archiving. The journal is saved before the steps that cannot be undone, so its last saved status
 * tells how far a file got. The cancel flag is polled between steps, and stopping counts as
 * success. A returned error ends the whole run, while a problem with one file is mostly written
 * into its entry.
 */
#include "automation/run_loop.hpp"

#include <memory>
#include <utility>

#include "automation/archive.hpp"
#include "automation/commit.hpp"
#include "automation/folder_guard.hpp"
#include "automation/freeze.hpp"
#include "automation/writer_check.hpp"
#include "platform/async_clock.hpp"
#include "state/ids.hpp"

namespace automation {
namespace {

using Kind = SubmitOutcome::Kind;

// A failed step ends the coroutine with its status.
#define CO_TRY_STATUS(expression)            \
    if (::Status step = (expression); !step) \
    co_return step

// The freeze's own answer, kept apart from a failure of the blocking worker.
struct FreezeAttempt {
    Result<FrozenFile> frozen;
};

// Holds the state that lasts for the whole run. The coroutines below reach it through this object,
// so a Run has to stay alive until the task from operator() has finished.
class Run {
  public:
    explicit Run(RunLoop run) : run_(std::move(run)) {}

    platform::Task<::Status> operator()() {
        // The guard is captured before anything else touches the folders; the later validate()
        // calls compare against this capture.
        Result<FolderGuard> guard = FolderGuard::capture(run_.config);
        if (!guard)
            co_return fail(std::move(guard).error());
        guard_ = std::move(*guard);
        watch_ = run_.watch
                     ? run_.watch
                     : std::make_shared<platform::FolderWriteWatch>(run_.config.incoming_folder);
        // Set before recovery, because archive_entry() already passes writers_ on. The check
        // shares the watch that turn() catches up.
        writers_ = WriterCheck(watch_);
        if (cancelled())
            co_return ::Status{};
        ::Status recovered = recover_archiving();
        // A stop during recovery arrives here as success, so the flag is tested as well as the
        // status.
        if (!recovered || cancelled())
            co_return recovered;
        std::uint64_t turns = 0;
        while (true) {
            // The limit is tested before a turn starts: with a limit of 2, turns 0 and 1 run and
            // the third pass returns. A limit of 0 does the recovery and no turn.
            if (cancelled() || (run_.turn_limit && turns >= *run_.turn_limit))
                co_return ::Status{};
            ++turns;
            auto turning = turn();
            ::Status turned = co_await std::move(turning);
            if (!turned)
                co_return turned;
            // Goes back to the test at the top of the loop, which returns, instead of sitting out
            // the interval first.
            if (cancelled())
                continue;
            co_await pause();
        }
    }

  private:
    bool cancelled() const { return run_.cancel->load(); }

    ::Status save() { return commit(*run_.files, run_.data_dir, run_.journal, *run_.controller); }

    ::Status archive_entry(std::size_t index) {
        return archive(*run_.files, run_.data_dir, run_.journal, index, *run_.controller, writers_);
    }

    ::Status recover_archiving() {
        // Takes up entries whose print was submitted but whose source may not have been archived.
        // Nothing here reaches the adapter, so recovery cannot print. An archiving failure is
        // noted in the entry and the loop moves on; a failed save ends the run.
        for (std::size_t index = 0; index < run_.journal.entries.size(); ++index) {
            if (cancelled())
                return {};
            // Status without the colons is the journal entry's state, while ::Status is the
            // outcome of a step.
            const Status status = run_.journal.entries[index].status;
            if (status != Status::Submitted && status != Status::Archiving)
                continue;
            ::Status archived = archive_entry(index);
            if (archived)
                continue;
            set(index, Status::Archiving,
                "Archive recovery needs attention: " + archived.error() +
                    " No repeat print will be attempted.");
            TRY(save());
        }
        return {};
    }

    platform::Task<void> pause() { return run_.runtime->clock().wait_for(run_.interval); }

    // One scan and the files it found ready. A stop leaves the loop and returns success;
    // operator() then sees the flag itself.
    platform::Task<::Status> turn() {
        CO_TRY_STATUS(guard_.validate());
        watch_->catch_up();
        const std::string folder = run_.config.incoming_folder;
        // The job owns a copy of the folder name, so it does not depend on this frame while it
        // runs on the worker.
        auto job = [folder] { return scan(folder); };
        auto scanning = platform::run_blocking(*run_.runtime, std::move(job));
        CO_TRY(scanned, scanning);
        const std::vector<ScannedFile> ready = stability_.ready(std::move(*scanned), run_.baseline);
        for (const ScannedFile& file : ready) {
            if (cancelled())
                break;
            // Validated again for each file, since handling the previous one may have taken long
            // enough for the folders to change.
            CO_TRY_STATUS(guard_.validate());
            // The lock is taken per file and released at the end of the iteration, which lets
            // other back-end work in between two files. Waiting for it can take a while, hence the
            // second look at the cancel flag.
            auto waiting = run_.backend_lock->wait();
            const platform::AsyncLock::Guard holding = co_await std::move(waiting);
            if (cancelled())
                break;
            auto handling = handle(file);
            ::Status handled = co_await std::move(handling);
            if (!handled)
                co_return handled;
        }
        co_return ::Status{};
    }

    // One ready file under the back-end lock.
    platform::Task<::Status> handle(const ScannedFile& file) {
        run_.controller->current(file_name(file.path));
        // The closure copies what it needs, but files is copied as a bare pointer, so the
        // FileSystem has to outlive the run.
        auto job = [files = run_.files, data_dir = run_.data_dir, file, writers = writers_] {
            return FreezeAttempt{freeze(*files, data_dir, file.path, file.stamp, writers)};
        };
        auto freezing = platform::run_blocking(*run_.runtime, std::move(job));
        CO_TRY(attempt, freezing);
        Result<FrozenFile>& frozen = attempt->frozen;
        if (!frozen) {
            const std::string reason = std::move(frozen).error();
            // A file that is unchanged and not still being written failed for some other reason,
            // which ends the run. In the remaining cases the file is just not ready: its count is
            // dropped, so it needs four fresh scans before it is tried again.
            if (still_unchanged(file) && reason != kStillWrittenText)
                co_return fail("Could not prepare " + file.path + ": " + reason);
            stability_.counters.erase(file.path);
            run_.controller->current(std::nullopt);
            co_return ::Status{};
        }
        // The turn is selected first because process_file() then asks the adapter for the
        // destination, the copies and the submission, which should concern the same printer.
        run_.adapter->select_turn(run_.journal.next_printer);
        auto processing = process_file(std::move(*frozen));
        ::Status processed = co_await std::move(processing);
        if (!processed)
            co_return processed;
        // Recorded after success, including for files that ended as Failed in the journal. Without
        // it ready() would offer the same version again on the next turn.
        stability_.handled[file.path] = file.stamp;
        run_.controller->current(std::nullopt);
        co_return ::Status{};
    }

    // Unreadable metadata counts as changed, so a file that was removed meanwhile does not end the
    // run.
    static bool still_unchanged(const ScannedFile& file) {
        const Result<struct statx> metadata = metadata_of(file.path);
        if (!metadata)
            return false;
        const Result<Stamp> stamp = Stamp::from(*metadata);
        return stamp && *stamp == file.stamp;
    }

    // Changes the entry in memory; callers follow it with save() to make the new status last.
    void set(std::size_t index, Status status, std::string message) {
        run_.journal.entries[index].status = status;
        run_.journal.entries[index].message = std::move(message);
    }

    // Answers an index, not a reference: it is used across several suspensions, and a reference
    // might not survive entries growing.
    std::size_t append_entry(const FrozenFile& frozen) {
        const Destination destination = run_.adapter->destination();
        Entry entry;
        entry.copies = run_.adapter->details().copies;
        entry.id = frozen.id;
        entry.source = frozen.source_path;
        entry.incoming_folder = run_.config.incoming_folder;
        entry.sent_folder = run_.config.sent_folder;
        entry.stamp = frozen.stamp;
        entry.sha256 = frozen.sha256;
        entry.extension = frozen.extension;
        entry.preset_name = destination.preset_name;
        entry.printer_name = destination.printer_name;
        entry.preset_id = destination.preset_id;
        entry.status = Status::Preparing;
        entry.message = "Checking physical size and the frozen print copy.";
        entry.created_at = state::now_ms();
        run_.journal.entries.push_back(std::move(entry));
        return run_.journal.entries.size() - 1;
    }

    // A group ends the run on the file's failure, so that it never moves on to another printer
    // unnoticed; a single preset goes on with the next file.
    ::Status end_for_group(std::string reason) const {
        if (run_.adapter->count() > 1)
            return fail(std::move(reason));
        return {};
    }

    // The reason not to print, or nothing when the document may go on. A failed inspection is a
    // refusal too, and anything but a confirmed fit is refused.
    std::optional<std::string> refusal(const Result<native::DocumentInfo>& document) const {
        if (!document)
            return document.error();
        if (document->fits != true)
            return "Artwork exceeds the selected paper or its fit could not be verified.";
        if (document->requires_clipping && !run_.adapter->allows_clipping())
            return "Artwork extends into unprintable margins. Automated printing requires a saved "
                   "calibration crop approval; review it in Manual.";
        return std::nullopt;
    }

    platform::Task<::Status> process_file(FrozenFile frozen) {
        // The frozen copy has no entry that would refer to it, so it is removed here. Returning
        // success lets handle() mark the version as handled, and it is not frozen again on each
        // turn.
        if (run_.journal.already_claimed(frozen) || cancelled()) {
            (void)run_.files->remove(frozen.spool_path);
            co_return ::Status{};
        }
        // The entry is saved as Preparing before the inspection, so the journal names the file
        // even if the process dies while inspecting.
        const std::size_t index = append_entry(frozen);
        CO_TRY_STATUS(save());

        auto inspecting = run_.adapter->inspect(frozen.spool_path);
        const Result<native::DocumentInfo> document = co_await std::move(inspecting);
        if (std::optional<std::string> reason = refusal(document)) {
            set(index, Status::Failed,
                *reason +
                    " The file remains in incoming. Review it in Manual; it will not be retried "
                    "automatically.");
            CO_TRY_STATUS(save());
            co_return end_for_group(std::move(*reason));
        }
        // Inspection may have taken long, so the folders are checked once more. Unlike a refused
        // document, this ends the run for a single preset as well.
        if (::Status guarded = guard_.validate(); !guarded) {
            set(index, Status::Failed, guarded.error() + " No submission was made.");
            CO_TRY_STATUS(save());
            co_return guarded;
        }
        // Compares the source with the stamp and hash just journalled. A mismatch does not end the
        // run, even for a group: handle() records the old stamp, and a changed file carrying a new
        // stamp starts counting at 1.
        if (!matches_source(frozen.source_path, run_.journal.entries[index], writers_)) {
            set(index, Status::Failed,
                "Artwork changed after its print copy was prepared. It was not submitted; the "
                "changed input will be checked again after it becomes stable.");
            co_return save();
        }
        if (cancelled()) {
            set(index, Status::Failed,
                "Stopped before submission. The file remains in incoming; review and print it "
                "manually.");
            co_return save();
        }
        set(index, Status::Submitting,
            "Submitting to the operating system. Physical printing is not confirmed.");
        // Submitting has to be on disk before the adapter is called. If the process dies during
        // the call, the entry still shows that a print may have gone out; a failed save means
        // nothing is submitted.
        CO_TRY_STATUS(save());
        // The last point at which a stop takes effect. Once submit() has begun, its outcome is
        // awaited and recorded whatever the flag says.
        if (cancelled()) {
            set(index, Status::Failed,
                "Stopped before submission. Use Manual to review this file; it will not be "
                "retried automatically.");
            co_return save();
        }
        auto submitting = run_.adapter->submit(frozen.spool_path);
        const SubmitOutcome outcome = co_await std::move(submitting);
        co_return after_submission(index, outcome);
    }

    ::Status after_submission(std::size_t index, const SubmitOutcome& outcome) {
        switch (outcome.kind) {
            case Kind::Submitted: {
                set(index, Status::Submitted,
                    "Submitted to the operating system. Physical printing is not confirmed.");
                // Moves to the next printer after a confirmed submission and wraps round: with 3
                // printers, 0 leads to 1 and 2 leads back to 0. The other two outcomes leave the
                // turn where it is.
                run_.journal.next_printer = (run_.journal.next_printer + 1) % run_.adapter->count();
                // Submitted is saved before archiving starts, so an interrupted archiving is found
                // by recover_archiving() and finished without printing.
                TRY(save());
                ::Status archived = archive_entry(index);
                if (archived)
                    return {};
                set(index, Status::Archiving,
                    "Submitted, but archiving needs attention: " + archived.error() +
                        " The job will not be printed again. Start automation later to retry "
                        "archiving only.");
                return save();
            }
            case Kind::NotSubmitted:
                set(index, Status::Failed,
                    outcome.message +
                        " No submission was made. Review in Manual; this file will not be retried "
                        "automatically.");
                TRY(save());
                return end_for_group(outcome.message);
            case Kind::Uncertain:
                set(index, Status::Uncertain,
                    outcome.message +
                        " Check the system print queue and the printer before retrying manually. "
                        "The "
                        "file remains in incoming and will not be submitted again automatically.");
                TRY(save());
                return end_for_group(outcome.message);
        }
        // Reached only by a value outside the three enumerators, as each case returns.
        return {};
    }

    RunLoop run_;
    FolderGuard guard_;
    std::shared_ptr<platform::FolderWriteWatch> watch_;
    WriterCheck writers_;
    // Kept across turns, because readiness is counted over consecutive scans.
    Stability stability_;
};

}  // namespace

// A coroutine of its own so that task lives in this frame until the run is over; returning task()
// directly would leave the running coroutine with a destroyed Run.
platform::Task<::Status> run_loop(RunLoop run) {
    Run task(std::move(run));
    auto running = task();
    co_return co_await std::move(running);
}

}  // namespace automation
