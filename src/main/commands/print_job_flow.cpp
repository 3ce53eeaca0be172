/*
 * Runs one print from the request to its recorded outcome while holding the back-end lock.
 * print_file makes the checks that need no lock, waits for it and hands over to PrintJob. There
 * admit loads the state, settles the preset and saves a new job, attempt copies the artwork,
 * builds the helper request and submits it, and outcome turns the result into a final status and
 * saves again. The steps share the object's fields, so their order matters: the request needs the
 * spool path, and save_job looks for the entry that admit recorded.
 */
#include "main/commands/print_job_flow.hpp"

#include <system_error>
#include <utility>

#include "assistant/preset_signature.hpp"
#include "calibration/checked_document.hpp"
#include "calibration/digest.hpp"
#include "calibration/record_receipt.hpp"
#include "calibration/source_record.hpp"
#include "main/commands/helper_path.hpp"
#include "main/commands/manual_copies.hpp"
#include "main/commands/print_job_record.hpp"
#include "main/commands/printer_readiness.hpp"
#include "main/commands/request_builder.hpp"
#include "main/commands/spool_copy.hpp"
#include "native/records/require_document.hpp"
#include "native/records/validate_file.hpp"
#include "platform/async_lock.hpp"
#include "platform/system_error.hpp"
#include "state/ids.hpp"

namespace app {
namespace {

// The flag is kept apart from the status because a copy can fail after its file was created; that
// file must still be known so that it can be removed.
struct SpoolOutcome {
    Status copied;
    bool created = false;
};

// One run of the flow under the back-end lock. It keeps its own copy of the job and of the state
// it loaded once, and changes only those between its saves.
class PrintJob {
  public:
    PrintJob(PrintApplication application, std::filesystem::path data_dir, PrintArguments arguments)
        : app_(std::move(application)),
          data_dir_(std::move(data_dir)),
          args_(std::move(arguments)) {}

    // A refusal in admit returns directly and skips outcome. After admit has saved the job, the
    // result of attempt passes through outcome whether it succeeded or not.
    platform::Task<Result<state::Job>> run() {
        Status admitted = admit();
        if (!admitted)
            co_return fail(std::move(admitted).error());
        auto attempt_task = attempt();
        Status attempted = co_await std::move(attempt_task);
        co_return outcome(std::move(attempted));
    }

  private:
    bool trial() const { return args_.calibration.has_value(); }

    // Until the job is saved nothing is written; a refusal leaves the history as it was.
    Status admit() {
        if (trial())
            TRY(calibration::ensure_idle(*app_.job_sources));
        // Loaded under the lock, so the later saves write back a state that no other holder of the
        // lock changed in between.
        state_ = TRY(app_.state_file->load(data_dir_));
        const state::StoredPreset source = TRY(source_preset());
        if (trial())
            to_print_ = TRY(args_.calibration->apply(source));
        else
            to_print_ = source;
        // A trial requests exactly one copy whatever the caller asked for. Otherwise the caller's
        // number is passed on, and it stays empty when none was given.
        request_copies_ = trial() ? std::optional<std::uint32_t>(1) : args_.copies;
        // The signature is taken from the source preset, not from to_print_, because a trial's
        // adjustments would make it differ from the one the user was shown. The test comes before
        // new_job, so a mismatch leaves no record.
        if (args_.expected_preset && assistant::preset_signature(source) != *args_.expected_preset)
            return fail("The printer preset changed. Review the artwork before retrying.");
        job_ = new_job();
        state_.record_job(job_);
        return app_.state_file->save(data_dir_, state_);
    }

    // Returns a copy, so what a trial changes for printing does not reach the preset inside
    // state_, which is written back with every save.
    Result<state::StoredPreset> source_preset() {
        if (trial())
            return calibration::source_record(data_dir_, state_, args_.preset_id);
        const state::StoredPreset* saved = TRY(state_.preset(args_.preset_id));
        return *saved;
    }

    state::Job new_job() const {
        const state::Preset& preset = to_print_.preset;
        state::Job job;
        job.id = state::unique_id("job");
        job.printer_name = preset.printer_name;
        // With no number from the caller and a summary that says 3, the record shows 3 while
        // request_copies_ stays empty; without a summary the record shows 1.
        job.copies = trial()          ? 1
                     : args_.copies   ? *args_.copies
                     : preset.summary ? preset.summary->copies
                                      : 1;
        job.file_path = args_.file_path;
        job.source = job_source(data_dir_, args_.file_path, trial());
        job.file_name = job_file_name(args_.file_path);
        job.preset_name = preset.name;
        job.status = "preparing";
        job.message = std::string(preparing_message);
        job.created_at = state::now_ms();
        return job;
    }

    // Each failing step ends the attempt with its text; the outcome is recorded in every case.
    platform::Task<Status> attempt() {
        Result<std::filesystem::path> checked = native::validate_file(args_.file_path);
        if (!checked)
            co_return fail(std::move(checked).error());

        // The printer is looked up and tested before the artwork is copied, so a printer that is
        // not ready costs no copy.
        auto lookup = native::printer(app_.bridge, to_print_.preset.printer_id);
        CO_TRY(printer, lookup);
        Status ready = printer_can_submit(*printer);
        if (!ready)
            co_return fail(std::move(ready).error());

        auto copying = spool_copy(*checked);
        CO_TRY(copied, copying);
        if (trial()) {
            auto checking = check_template();
            CO_TRY(unchanged, checking);
        }

        // Built only now because it takes the spool path that spool_copy has set.
        Result<native::HelperRequest> request =
            request_for(data_dir_, to_print_, *printer, spool_, true);
        if (!request)
            co_return fail(std::move(request).error());
        // No answer about clipping counts as not accepted.
        request->accept_margin_clipping = args_.accept_margin_clipping.value_or(false);
        request->copies = request_copies_;
        if (trial()) {
            // The inspection gets a copy of the request, since the same request is moved into
            // submit afterwards.
            auto inspecting = inspect_template(*request);
            CO_TRY(accepted, inspecting);
        }

        // Saved before the helper is asked to print: after a crash during submission the history
        // says "submitting" and not "preparing". If this save fails, nothing is submitted.
        job_.status = "submitting";
        job_.message = std::string(submitting_message);
        Status saved = save_job();
        if (!saved)
            co_return saved;

        auto submitting = submit(std::move(*request));
        CO_TRY(submitted, submitting);
        if (trial()) {
            // The print queue has already accepted the job here. The text of a failure therefore
            // contains "could not be verified", which makes outcome record the job as uncertain
            // instead of failed.
            Status receipt = calibration::record_receipt(
                data_dir_, args_.preset_id, *args_.calibration, job_.id, clipping_accepted_);
            if (!receipt) {
                co_return fail(
                    "Submission could not be verified for saving calibration. Check the system "
                    "print queue before retrying: " +
                    std::move(receipt).error());
            }
        }
        co_return Status{};
    }

    // The copy runs on the blocking pool: a large artwork must not hold up a worker.
    platform::Task<Status> spool_copy(std::filesystem::path checked) {
        const std::filesystem::path folder = data_dir_ / manual_spool_folder;
        std::error_code created;
        std::filesystem::create_directories(folder, created);
        if (created)
            co_return fail(platform::system_error_text(created.value()));
        // The name is the job's id plus the extension of the checked path, so poster.pdf is stored
        // as the id followed by ".pdf".
        const std::filesystem::path spool = folder / (job_.id + checked.extension().string());
        // The pointer and both paths are captured by value, so the pool thread works on its own
        // copies and reports back through the returned outcome alone.
        auto job = [files = app_.files, checked, spool] {
            SpoolOutcome outcome;
            outcome.copied = copy_to_spool(*files, checked, spool, outcome.created);
            return outcome;
        };
        auto copying = platform::run_blocking(*app_.bridge.runtime, std::move(job));
        CO_TRY(outcome, copying);
        // Set before the copy's status is returned, so that outcome can also remove the file of a
        // copy that failed halfway.
        if (outcome->created)
            spool_ = spool;
        co_return std::move(outcome->copied);
    }

    // Hashes the spool copy and not the user's file: the copy is what the request names, so a
    // later change to the original no longer matters. It dereferences spool_ and so may run only
    // after spool_copy succeeded.
    platform::Task<Status> check_template() {
        auto job = [spool = *spool_] { return calibration::digest(spool); };
        auto hashing = platform::run_blocking(*app_.bridge.runtime, std::move(job));
        CO_TRY(digest, hashing);
        if (*digest != args_.calibration->artwork_sha256)
            co_return fail(
                "The template changed after preview. Prepare a fresh preview before "
                "printing.");
        co_return Status{};
    }

    platform::Task<Status> inspect_template(native::HelperRequest request) {
        Result<std::filesystem::path> program = helper_path();
        if (!program)
            co_return fail(std::move(program).error());
        auto inspecting =
            native::invoke(app_.bridge, std::move(*program), "inspect", std::move(request));
        CO_TRY(response, inspecting);
        Result<native::DocumentInfo> document =
            native::require_document(std::move(response).take());
        if (!document)
            co_return fail(std::move(document).error());
        Status usable = calibration::checked_document(*document);
        if (!usable)
            co_return usable;
        // True only when the document needs clipping and the user accepted it; an acceptance that
        // was not needed is not noted in the receipt.
        clipping_accepted_ =
            document->requires_clipping && args_.accept_margin_clipping.value_or(false);
        co_return Status{};
    }

    // Success needs a response that is both submitted and not cancelled. Anything else gets a text
    // that uncertain_outcome recognises, because the queue may hold the job all the same. An error
    // from the helper call keeps its own text and is classified by it.
    platform::Task<Status> submit(native::HelperRequest request) {
        Result<std::filesystem::path> program = helper_path();
        if (!program)
            co_return fail(std::move(program).error());
        auto printing =
            native::invoke(app_.bridge, std::move(*program), "print", std::move(request));
        CO_TRY(response, printing);
        if (response->cancelled || !response->submitted) {
            co_return fail(
                "Submission could not be verified. Check the system print queue before retrying.");
        }
        co_return Status{};
    }

    // Status and message are settled first, then saved, and the spool file is removed last. The
    // status of a failure follows from its text, so rewording an error can turn "uncertain" into
    // "failed".
    Result<state::Job> outcome(Status attempted) {
        if (attempted) {
            job_.status = "submitted";
            job_.message = std::string(submitted_message);
        } else {
            job_.message = std::move(attempted).error();
            job_.status = uncertain_outcome(job_.message) ? "uncertain" : "failed";
        }
        const bool submitted = job_.status == "submitted";
        Status saved = save_job();
        if (!saved) {
            // The spool copy stays: the history on disk does not tell how this job ended.
            if (submitted) {
                // Still answered as a success: an error could lead the caller to print again,
                // though the queue has the job. The last save that succeeded said "submitting".
                job_.message += " History save failed: " + saved.error() +
                                ". Do not automatically repeat this job.";
                return job_;
            }
            return fail(job_.message + " History save failed: " + saved.error());
        }
        // An uncertain job keeps its copy, while submitted and failed jobs give it up. spool_ is
        // empty when the attempt ended before a file was created.
        if (job_.status != "uncertain" && spool_)
            app_.files->remove(*spool_);
        if (submitted)
            return job_;
        return fail(job_.message);
    }

    // Copies job_ over the entry with the same id and writes the whole state. When no entry
    // matches, none is added and the state is saved as it stands.
    Status save_job() {
        for (state::Job& entry : state_.jobs) {
            if (entry.id == job_.id) {
                entry = job_;
                break;
            }
        }
        return app_.state_file->save(data_dir_, state_);
    }

    PrintApplication app_;
    std::filesystem::path data_dir_;
    PrintArguments args_;
    state::SavedState state_;
    // The source preset, or for a trial the result of applying the calibration to it.
    state::StoredPreset to_print_;
    std::optional<std::uint32_t> request_copies_;
    // The working record. state_.jobs holds a separate copy, so a change here reaches the disk
    // only through save_job.
    state::Job job_;
    std::optional<std::filesystem::path> spool_;  // once the spool file was created
    bool clipping_accepted_ = false;
};

}  // namespace

platform::Task<Result<state::Job>> print_file(PrintApplication application,
                                              std::shared_ptr<Backend> backend,
                                              PrintArguments arguments) {
    Status copies = validate_manual_copies(arguments.copies);
    if (!copies)
        co_return fail(std::move(copies).error());
    // The print history could not keep such a path: refused before any job is recorded.
    Status path_form = native::validate_path_form(arguments.file_path);
    if (!path_form)
        co_return fail(std::move(path_form).error());
    // Asked here to refuse early, and again in admit, because the answer can change while this
    // call waits for the lock.
    if (arguments.calibration) {
        Status idle = calibration::ensure_idle(*application.job_sources);
        if (!idle)
            co_return fail(std::move(idle).error());
    }
    auto waiting = backend->backend_lock->wait();
    // The guard lives in the coroutine's frame until the flow has finished, which keeps the lock
    // held through the last save.
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    PrintJob job(std::move(application), backend->data_dir, std::move(arguments));
    auto flow = job.run();
    co_return co_await std::move(flow);
}

}  // namespace app
