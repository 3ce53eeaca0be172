/*
 * Carries a print-size calibration from a draft preset to a saved result, with the files under the
 * back end's data directory as the state its steps share. The command functions at the end unpack
 * arguments and start a task function, which takes the lock, awaits the native helper where needed
 * and leaves the file work to the plain functions at the top. A draft is begun first, then given
 * driver settings through the dialog, which the ruler and the color confirmation depend on.
 * Preparing a test sheet returns a preview with a trial, and saving starts from a job's id.
 */
#include "main/commands/calibration_commands.hpp"

#include <sys/stat.h>

#include <system_error>
#include <utility>

#include "assistant/preset_signature.hpp"
#include "calibration/digest.hpp"
#include "calibration/drafts.hpp"
#include "calibration/folders.hpp"
#include "calibration/ruler.hpp"
#include "calibration/save_tested.hpp"
#include "calibration/source_record.hpp"
#include "main/commands/command_reply.hpp"
#include "main/commands/helper_path.hpp"
#include "main/commands/job_sources.hpp"
#include "main/commands/print_bridge.hpp"
#include "main/commands/request_builder.hpp"
#include "native/records/validate_file.hpp"
#include "native/records/validate_summary.hpp"
#include "native/thumbnail.hpp"
#include "platform/async_lock.hpp"
#include "platform/file_folders.hpp"
#include "platform/system_error.hpp"
#include "platform/unicode_lossy.hpp"
#include "platform/utf8.hpp"
#include "state/atomic_write.hpp"
#include "state/ids.hpp"
#include "state/saved_state.hpp"

namespace app {
namespace {

using Guard = platform::AsyncLock::Guard;

// Counted in characters, not bytes, and applied after the suffix is added. A printer name of 85
// characters plus the 12 of " calibration" makes 97, so the draft's name keeps the 85 and then "
// cali".
constexpr std::size_t bare_printer_name_characters = 90;

// Looks at the job sources before waiting for the back-end lock and again once it is held, since
// a job source may have started meanwhile.
platform::Task<Result<Guard>> idle_and_locked(
    std::shared_ptr<const calibration::JobSources> sources, std::shared_ptr<Backend> backend) {
    Status idle = calibration::ensure_idle(*sources);
    if (!idle)
        co_return fail(std::move(idle).error());
    auto waiting = backend->backend_lock->wait();
    Guard holding = co_await std::move(waiting);
    idle = calibration::ensure_idle(*sources);
    if (!idle)
        co_return fail(std::move(idle).error());
    // The lock travels with the guard: the caller keeps it for as long as its own variable lives,
    // so that variable has to stay in scope until the work is done.
    co_return std::move(holding);
}

// For arguments that may be left null. A value of the wrong type is not treated as absent: the
// JSON library throws on the conversion.
template <class T>
std::optional<T> optional_argument(const Arguments& arguments, std::string_view key) {
    const nlohmann::json& value = arguments.value(key);
    if (value.is_null())
        return std::nullopt;
    return value.get<T>();
}

// For required arguments: a null or any other value that is not a string makes the conversion
// throw.
std::string string_argument(const Arguments& arguments, std::string_view key) {
    return arguments.value(key).get<std::string>();
}

// Taken before the context's backend is moved into a call: argument order is unspecified.
CalibrationApplication application_of(const CommandContext& context) {
    return {print_bridge(context), backend_job_sources(context.backend)};
}

// The first `count` characters; an ill-formed byte counts as one character.
std::string first_characters(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    // Each round moves past one whole UTF-8 sequence, so the cut never splits a character. With a
    // count of 1, a text that starts with a two-byte letter gives end = 2. The minimum of 1 keeps
    // the loop moving over a byte for which no sequence length is found.
    for (std::size_t taken = 0; taken < count && end < text.size(); ++taken)
        end += std::max<std::size_t>(1, platform::utf8_sequence_length(text, end));
    return std::string(text.substr(0, end));
}

// The preset a calibration of a bare printer starts from; nothing of it reaches the saved state.
Result<state::StoredPreset> bare_printer_preset(const native::Printer& printer,
                                                const std::string& printer_id) {
    // The form goes through a scratch saved state because upsert_preset is what turns it into a
    // stored preset. The scratch state is dropped on return and is not written to disk.
    state::PresetInput form;
    form.name = first_characters(printer.name + " calibration", bare_printer_name_characters);
    form.printer_id = printer_id;
    state::SavedState scratch;
    TRY(scratch.upsert_preset(std::move(form), printer.name));
    // Taking the last element of an empty list is undefined, so this comes before back().
    if (scratch.presets.empty())
        return fail("Could not prepare the printer draft.");
    return scratch.presets.back();
}

Result<state::StoredPreset> saved_preset(const std::filesystem::path& data_dir,
                                         std::string_view preset_id) {
    state::SavedState saved = TRY(state::load_state(data_dir));
    // The pointer leads into the local saved state, which ends with this function, so the preset
    // is returned as a copy.
    const state::StoredPreset* stored = TRY(saved.preset(preset_id));
    return *stored;
}

Result<state::StoredPreset> draft_record(const std::filesystem::path& data_dir,
                                         std::string_view preset_id) {
    // Called for its check alone: an id that gives no draft path ends here, and the path itself is
    // not used.
    TRY(calibration::draft_path(data_dir, preset_id));
    // With an empty saved state the lookup has no saved preset to find, so the id of one cannot
    // pass for a draft and be changed by the draft commands.
    state::SavedState no_saved_presets;
    return calibration::source_record(data_dir, no_saved_presets, preset_id);
}

platform::Task<Result<state::Preset>> begin_from_preset(native::Bridge bridge,
                                                        std::filesystem::path data_dir,
                                                        std::string preset_id,
                                                        std::optional<std::string> printer_id) {
    Result<state::StoredPreset> stored = saved_preset(data_dir, preset_id);
    if (!stored)
        co_return fail(std::move(stored).error());
    // A printer id from the request takes the place of the one in the preset. This lets a preset
    // whose queue is gone be calibrated on another installed queue.
    auto finding =
        native::printer(std::move(bridge), printer_id.value_or(stored->preset.printer_id));
    Result<native::Printer> printer = co_await std::move(finding);
    if (!printer) {
        // The lookup's own error is replaced by advice, since choosing another queue is what the
        // user can do about it.
        co_return fail(
            "The printer queue saved in this preset is unavailable. Choose its current installed "
            "queue before calibration.");
    }
    Result<state::StoredPreset> draft =
        calibration::draft_for_current_printer(data_dir, *stored, *printer);
    if (!draft)
        co_return fail(std::move(draft).error());
    co_return draft->preset;
}

platform::Task<Result<state::Preset>> begin_from_printer(native::Bridge bridge,
                                                         std::filesystem::path data_dir,
                                                         std::string printer_id) {
    // The id is copied into the lookup, not moved, because the preset built below needs it too.
    auto finding = native::printer(std::move(bridge), printer_id);
    CO_TRY(printer, finding);
    Result<state::StoredPreset> source = bare_printer_preset(*printer, printer_id);
    if (!source)
        co_return fail(std::move(source).error());
    Result<state::StoredPreset> draft = calibration::create_draft(data_dir, *source);
    if (!draft)
        co_return fail(std::move(draft).error());
    co_return draft->preset;
}

// The settings dialog is about the driver alone: no ICC profile is looked up for it.
state::StoredPreset with_default_color(state::StoredPreset stored) {
    // Works on its own copy, so the draft keeps its color settings. Only the helper's request sees
    // the default ones, and settle_dialog goes on from the unchanged draft.
    stored.preset.color_management = color::ColorManagement{};
    return stored;
}

// stat follows symbolic links, so a link to a regular file counts. A path that is missing or
// cannot be examined gives false, the same as a folder.
bool regular_file_at(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// For cleanup after the outcome is settled: the error-code overload reports a failure without
// throwing, so a leftover file cannot replace the real result.
void remove_ignoring_failure(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// One run of the settings dialog, made by prepare_dialog and read again by settle_dialog.
// snapshot_id and snapshot_path name the same new file, and the request's own snapshot path is set
// to it before the call is handed out.
struct DialogCall {
    std::filesystem::path program;
    native::HelperRequest request;
    std::string snapshot_id;
    std::filesystem::path snapshot_path;
};

// A new snapshot file for what the user confirms, starting from the draft's current settings.
Result<DialogCall> prepare_dialog(const std::filesystem::path& data_dir,
                                  const state::StoredPreset& draft,
                                  const native::Printer& printer) {
    DialogCall call;
    // No document is passed, as the dialog needs none. The request still points at the draft's
    // current snapshot here and is redirected further down.
    call.request =
        TRY(request_for(data_dir, with_default_color(draft), printer, std::nullopt, false));
    call.program = TRY(helper_path());
    call.snapshot_id = state::unique_id("snapshot");
    call.snapshot_path = state::snapshot_path(data_dir, call.snapshot_id);
    // The copy below does not create missing folders, so the snapshot's folder has to exist first.
    TRY(platform::create_folders(call.snapshot_path.parent_path()));
    std::error_code error;
    // Read before the request is redirected, while it still names the draft's current snapshot.
    const std::filesystem::path current(call.request.snapshot_path);
    // Settings that are not ready, or whose file is gone, are no error: the copy is skipped and
    // the dialog starts without them. A copy that fails partway may leave a piece of a file, which
    // is removed before the error is returned.
    if (draft.preset.settings_ready && regular_file_at(current) &&
        !std::filesystem::copy_file(current, call.snapshot_path, error)) {
        remove_ignoring_failure(call.snapshot_path);
        return fail(platform::system_error_text(error.value()));
    }
    // The helper gets the new file, so the draft's current snapshot stays as it was if the user
    // cancels or the call fails.
    call.request.snapshot_path = call.snapshot_path.string();
    return call;
}

// Decides what the dialog's answer means for the draft. A cancelled dialog is a success with saved
// false and the old preset, while a failed call or an answer that does not pass the checks is an
// error. The draft is written only after these checks, so until then the stored one is untouched.
Result<calibration::DraftSettings> settle_dialog(const std::filesystem::path& data_dir,
                                                 const state::StoredPreset& draft,
                                                 const DialogCall& call,
                                                 Result<native::HelperResponse> response,
                                                 const std::string& printer_name) {
    if (!response)
        return fail(std::move(response).error());
    if (response->cancelled)
        return calibration::DraftSettings{false, draft.preset};
    if (!response->summary)
        return fail("The printer settings did not return paper settings.");
    TRY(native::validate_summary(*response->summary, printer_name));
    // Checked before the draft is written, so that the draft does not come to name a snapshot that
    // is not there.
    if (!regular_file_at(call.snapshot_path))
        return fail("The printer settings were not saved.");
    // The change is made on a copy. The caller's draft keeps its old snapshot id, which
    // open_draft_settings needs afterwards to remove the old file.
    state::StoredPreset changed = draft;
    changed.apply_native_settings(call.snapshot_id, *response->summary);
    TRY(calibration::write_draft(data_dir, changed));
    return calibration::DraftSettings{true, changed.preset};
}

// Hashing reads the file, so it runs as a blocking job away from the awaiting coroutine.
platform::Task<Result<std::string>> digest_on_pool(std::shared_ptr<platform::AsyncRuntime> runtime,
                                                   std::filesystem::path file) {
    auto job = [file] { return calibration::digest(file); };
    auto hashing = platform::run_blocking(*runtime, std::move(job));
    // Two results are nested: the outer one fails when the job could not be run, the inner one
    // when the digest itself failed. The caller gets a single result either way.
    Result<Result<std::string>> digest = co_await std::move(hashing);
    if (!digest)
        co_return fail(std::move(digest).error());
    co_return std::move(*digest);
}

// The draft or saved preset a calibration step works on, from a fresh reading of the saved state.
Result<state::StoredPreset> calibration_record(const std::filesystem::path& data_dir,
                                               std::string_view preset_id) {
    state::SavedState saved = TRY(state::load_state(data_dir));
    return calibration::source_record(data_dir, saved, preset_id);
}

Result<calibration::Ruler> write_ruler(const std::filesystem::path& data_dir,
                                       std::string_view preset_id, std::string_view unit) {
    const state::StoredPreset record = TRY(calibration_record(data_dir, preset_id));
    // The ruler is laid out for the paper's width and height, which are known only once driver
    // settings were saved.
    if (!record.preset.summary)
        return fail("Save paper settings first.");
    const state::PrintSummary& paper = *record.preset.summary;
    const calibration::RulerPdf ruler =
        TRY(calibration::ruler_pdf(paper.paper_width_mm, paper.paper_height_mm, unit));
    const std::filesystem::path folder = data_dir / calibration::rulers_folder;
    TRY(platform::create_folders(folder));
    // A fresh id for each ruler keeps one that is still open or being printed from being
    // overwritten.
    const std::filesystem::path file = folder / (state::unique_id("ruler") + ".pdf");
    TRY(state::atomic_write(file, ruler.bytes));
    // A file path may hold bytes that are not UTF-8. The lossy conversion keeps the returned text
    // well-formed.
    return calibration::Ruler{platform::lossy_utf8(file.native()), ruler.length_mm};
}

// What a test sheet is prepared from: the record's signature before the adjustment, the record
// with the adjustment applied, and the checked template.
struct TestSheet {
    std::string signature;
    state::StoredPreset trial_version;
    std::filesystem::path file;
};

Result<TestSheet> test_sheet(const std::filesystem::path& data_dir, std::string_view preset_id,
                             const std::string& file_path,
                             const calibration::Adjustment& adjustment,
                             const std::optional<std::string>& expected_preset) {
    const state::StoredPreset record = TRY(calibration_record(data_dir, preset_id));
    // Taken from the record before the adjustment, so that it identifies the preset the user
    // started from and can be compared with the signature the request expects.
    std::string signature = assistant::preset_signature(record);
    // Without an expected signature the comparison is skipped and the preset is taken as it is
    // now.
    if (expected_preset && *expected_preset != signature)
        return fail("The source preset changed. Restart calibration.");
    state::StoredPreset trial_version = TRY(adjustment.applied(record));
    std::filesystem::path file = TRY(native::validate_file(file_path));
    return TestSheet{std::move(signature), std::move(trial_version), std::move(file)};
}

}  // namespace

// A preset id decides the route when both ids are given, and the printer id then only replaces the
// preset's queue. A printer id alone starts from a bare printer, and with neither the request is
// refused.
platform::Task<Result<state::Preset>> begin_calibration(CalibrationApplication application,
                                                        std::shared_ptr<Backend> backend,
                                                        std::optional<std::string> preset_id,
                                                        std::optional<std::string> printer_id) {
    auto locking = idle_and_locked(application.job_sources, backend);
    CO_TRY(holding, locking);
    if (preset_id) {
        auto beginning = begin_from_preset(std::move(application.bridge), backend->data_dir,
                                           std::move(*preset_id), std::move(printer_id));
        // The inner task is awaited here and not handed back unfinished, because the guard in this
        // coroutine must outlive it.
        co_return co_await std::move(beginning);
    }
    if (printer_id) {
        auto beginning = begin_from_printer(std::move(application.bridge), backend->data_dir,
                                            std::move(*printer_id));
        co_return co_await std::move(beginning);
    }
    co_return fail("Choose one saved preset or one printer.");
}

// Runs the driver's settings dialog for a draft in three parts: the call is prepared with a new
// snapshot file, the helper is awaited, and the answer is settled into the draft. The lock is held
// while the dialog is open, so other commands that need it wait until the user is done.
platform::Task<Result<calibration::DraftSettings>> open_draft_settings(
    CalibrationApplication application, std::shared_ptr<Backend> backend, std::string preset_id) {
    auto locking = idle_and_locked(application.job_sources, backend);
    CO_TRY(holding, locking);
    const std::filesystem::path& data_dir = backend->data_dir;
    Result<state::StoredPreset> stored = draft_record(data_dir, preset_id);
    if (!stored)
        co_return fail(std::move(stored).error());
    // The bridge is copied for the lookup, since the dialog below needs it again.
    auto finding = native::printer(application.bridge, stored->preset.printer_id);
    CO_TRY(printer, finding);
    // The dialog is prepared from the refreshed draft, not from the record as it was first read.
    Result<state::StoredPreset> draft =
        calibration::refresh_draft_printer(data_dir, *stored, *printer);
    if (!draft)
        co_return fail(std::move(draft).error());
    Result<DialogCall> call = prepare_dialog(data_dir, *draft, *printer);
    if (!call)
        co_return fail(std::move(call).error());

    auto asking =
        native::invoke(std::move(application.bridge), call->program, "settings", call->request);
    Result<native::HelperResponse> response = co_await std::move(asking);
    Result<calibration::DraftSettings> result =
        settle_dialog(data_dir, *draft, *call, std::move(response), printer->name);
    // One of the two snapshots is now unneeded. If the draft had A and the dialog used B, saving
    // removes A, because the written draft names B. A cancel or an error removes B and leaves A in
    // use. A draft set up for the first time has no A to remove.
    if (result && result->saved) {
        if (draft->snapshot_id)
            remove_ignoring_failure(state::snapshot_path(data_dir, *draft->snapshot_id));
    } else {
        remove_ignoring_failure(call->snapshot_path);
    }
    co_return result;
}

platform::Task<Result<state::Preset>> confirm_draft_driver_color(CalibrationApplication application,
                                                                 std::shared_ptr<Backend> backend,
                                                                 std::string preset_id,
                                                                 bool disabled) {
    auto locking = idle_and_locked(application.job_sources, backend);
    CO_TRY(holding, locking);
    Result<state::StoredPreset> draft = draft_record(backend->data_dir, preset_id);
    if (!draft)
        co_return fail(std::move(draft).error());
    // A reference into the draft, so the change below is part of both what is written and what is
    // returned.
    color::ColorManagement& color = draft->preset.color_management;
    // The confirmation says that the driver's own color handling is off, which matters only when
    // the application manages color and the driver settings exist.
    if (!draft->preset.settings_ready || color.mode != color::ColorMode::Application)
        co_return fail("Choose a configured preset with application-managed color first.");
    // False is stored as well, so a confirmation given earlier can be withdrawn.
    color.driver_color_management_disabled = disabled;
    Status written = calibration::write_draft(backend->data_dir, *draft);
    if (!written)
        co_return fail(std::move(written).error());
    co_return draft->preset;
}

platform::Task<Status> discard_calibration_draft(std::shared_ptr<Backend> backend,
                                                 std::string preset_id) {
    // Takes the lock without asking whether a job source is running, unlike the steps that go
    // through idle_and_locked.
    auto waiting = backend->backend_lock->wait();
    const Guard holding = co_await std::move(waiting);
    co_return calibration::discard_draft(backend->data_dir, preset_id);
}

platform::Task<Result<calibration::Ruler>> write_calibration_ruler(std::shared_ptr<Backend> backend,
                                                                   std::string preset_id,
                                                                   std::string unit) {
    // Checked before the wait, so a wrong unit is refused at once even while another command holds
    // the lock.
    if (unit != "in" && unit != "cm")
        co_return fail("Choose inches or centimeters.");
    auto waiting = backend->backend_lock->wait();
    const Guard holding = co_await std::move(waiting);
    co_return write_ruler(backend->data_dir, preset_id, unit);
}

// Renders the template with the adjustment applied and returns the picture together with the trial
// that describes it. The template's digest is taken before and after the rendering, and the trial
// is given out only when both agree. The job sources are not consulted here, only the lock is
// taken.
platform::Task<Result<calibration::Prepared>> prepare_calibration_test(
    native::Bridge bridge, std::shared_ptr<Backend> backend, std::string preset_id,
    std::string file_path, calibration::Adjustment adjustment,
    std::optional<std::string> expected_preset) {
    auto waiting = backend->backend_lock->wait();
    const Guard holding = co_await std::move(waiting);
    const std::filesystem::path& data_dir = backend->data_dir;
    Result<TestSheet> sheet =
        test_sheet(data_dir, preset_id, file_path, adjustment, expected_preset);
    if (!sheet)
        co_return fail(std::move(sheet).error());
    // This has to come before the rendering: a digest taken only afterwards could describe a file
    // that was changed after the helper had read it.
    auto hashing = digest_on_pool(bridge.runtime, sheet->file);
    CO_TRY(before, hashing);
    auto finding = native::printer(bridge, sheet->trial_version.preset.printer_id);
    CO_TRY(printer, finding);
    // The request is built from the adjusted version, so the preview shows the size that is to be
    // tested and not the preset's present one.
    Result<native::HelperRequest> request =
        request_for(data_dir, sheet->trial_version, *printer, sheet->file, true);
    if (!request)
        co_return fail(std::move(request).error());
    Result<std::filesystem::path> program = helper_path();
    if (!program)
        co_return fail(std::move(program).error());
    auto rendering = native::thumbnail_mode(bridge, std::move(*program), data_dir,
                                            std::move(*request), "thumbnail");
    CO_TRY(preview, rendering);
    // The page count comes from the rendered document, so it can be checked only now. Both an
    // empty document and one of two pages are refused.
    if (preview->document.page_count != 1)
        co_return fail("Choose a one-page template for calibration.");
    auto rehashing = digest_on_pool(bridge.runtime, sheet->file);
    CO_TRY(after, rehashing);
    // A difference means that the preview and the digest may belong to different contents, so the
    // trial is withheld.
    if (*after != *before)
        co_return fail("The template changed during preview. Prepare it again.");
    // The trial keeps the adjustment apart from the signature, which is that of the unadjusted
    // preset. The digest ties both to the contents of the template.
    co_return calibration::Prepared{
        std::move(preview->png), std::move(preview->document),
        calibration::Trial{adjustment, std::move(sheet->signature), std::move(*before)}};
}

platform::Task<Result<state::Preset>> save_calibration(
    CalibrationApplication application, std::shared_ptr<Backend> backend, std::string job_id,
    std::string name, bool accept_future_clipping, std::optional<std::string> update_preset_id) {
    // The guard stays in this frame until save_tested_to has returned, so the whole save runs
    // under the lock.
    auto locking = idle_and_locked(application.job_sources, backend);
    CO_TRY(holding, locking);
    co_return calibration::save_tested_to(backend->data_dir, job_id, name, accept_future_clipping,
                                          update_preset_id);
}

platform::Task<CommandReply> calibration_begin_command(CommandContext context,
                                                       Arguments arguments) {
    // Made first because it reads context.backend, which the call below moves away. The same order
    // is kept in the other commands that need the application.
    CalibrationApplication application = application_of(context);
    auto beginning = begin_calibration(std::move(application), std::move(context.backend),
                                       optional_argument<std::string>(arguments, "presetId"),
                                       optional_argument<std::string>(arguments, "printerId"));
    co_return command_reply(co_await std::move(beginning));
}

platform::Task<CommandReply> calibration_settings_command(CommandContext context,
                                                          Arguments arguments) {
    CalibrationApplication application = application_of(context);
    auto opening = open_draft_settings(std::move(application), std::move(context.backend),
                                       string_argument(arguments, "presetId"));
    co_return command_reply(co_await std::move(opening));
}

platform::Task<CommandReply> calibration_confirm_driver_color_command(CommandContext context,
                                                                      Arguments arguments) {
    CalibrationApplication application = application_of(context);
    // disabled is required: a null or any other value that is not a boolean makes the conversion
    // throw and is not read as false.
    auto confirming = confirm_draft_driver_color(std::move(application), std::move(context.backend),
                                                 string_argument(arguments, "presetId"),
                                                 arguments.value("disabled").get<bool>());
    co_return command_reply(co_await std::move(confirming));
}

platform::Task<CommandReply> calibration_discard_command(CommandContext context,
                                                         Arguments arguments) {
    // Needs neither the bridge nor the job sources, so only the back end is handed on.
    auto discarding = discard_calibration_draft(std::move(context.backend),
                                                string_argument(arguments, "presetId"));
    co_return command_reply(co_await std::move(discarding));
}

platform::Task<CommandReply> calibration_ruler_command(CommandContext context,
                                                       Arguments arguments) {
    auto writing =
        write_calibration_ruler(std::move(context.backend), string_argument(arguments, "presetId"),
                                string_argument(arguments, "unit"));
    co_return command_reply(co_await std::move(writing));
}

platform::Task<CommandReply> calibration_prepare_command(CommandContext context,
                                                         Arguments arguments) {
    // Decoded before the task is started, so a malformed adjustment comes back as a failed reply
    // without a wait for the lock.
    Result<calibration::Adjustment> adjustment =
        json::from_tree<calibration::Adjustment>(arguments.value("adjustment"));
    if (!adjustment)
        co_return fail(std::move(adjustment).error());
    // Built while the context still has its back end, which the next call moves away.
    native::Bridge bridge = print_bridge(context);
    auto preparing = prepare_calibration_test(
        std::move(bridge), std::move(context.backend), string_argument(arguments, "presetId"),
        string_argument(arguments, "filePath"), *adjustment,
        optional_argument<std::string>(arguments, "expectedPreset"));
    co_return command_reply(co_await std::move(preparing));
}

platform::Task<CommandReply> calibration_save_command(CommandContext context, Arguments arguments) {
    CalibrationApplication application = application_of(context);
    // The job id and the name are required. A missing consent to future clipping counts as
    // refused, and a null updatePresetId is passed on as no id.
    auto saving =
        save_calibration(std::move(application), std::move(context.backend),
                         string_argument(arguments, "jobId"), string_argument(arguments, "name"),
                         optional_argument<bool>(arguments, "acceptFutureClipping").value_or(false),
                         optional_argument<std::string>(arguments, "updatePresetId"));
    co_return command_reply(co_await std::move(saving));
}

}  // namespace app
