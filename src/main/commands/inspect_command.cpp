/*
 * Measures an artwork file against a stored preset through the print engine and returns the
 * resulting document record. inspect_document takes the backend lock, loads the preset and checks
 * the file, looks up the printer, builds the engine request, invokes the engine, and finally may
 * add a colour warning. Each step needs the result of the one before, and the first failure is
 * returned as the answer.
 */
#include "main/commands/inspect_command.hpp"

#include <utility>

#include "color/native_color.hpp"
#include "main/commands/command_reply.hpp"
#include "main/commands/helper_path.hpp"
#include "main/commands/print_bridge.hpp"
#include "main/commands/request_builder.hpp"
#include "native/records/require_document.hpp"
#include "native/records/validate_file.hpp"
#include "platform/async_lock.hpp"
#include "state/saved_state.hpp"

namespace app {
namespace {

// What is measured: the file, once checked, with the stored preset for its installed printer.
struct Inspection {
    // Held as a copy because the saved state it is looked up in ends with checked_inspection.
    state::StoredPreset stored;
    std::filesystem::path file;
};

// The preset is looked up before the file is checked, so when both are wrong the preset's error is
// the one reported.
Result<Inspection> checked_inspection(const std::filesystem::path& data_dir,
                                      std::string_view preset_id, std::string_view file_path) {
    state::SavedState saved = TRY(state::load_state(data_dir));
    const state::StoredPreset* stored = TRY(saved.preset(preset_id));
    std::filesystem::path file = TRY(native::validate_file(file_path));
    return Inspection{*stored, std::move(file)};
}

struct EngineCall {
    std::filesystem::path program;
    native::HelperRequest request;
};

// The request is built before the program path is read, so a preset or file that cannot form a
// request is reported first.
Result<EngineCall> inspect_call(const std::filesystem::path& data_dir, const Inspection& inspection,
                                const native::Printer& printer) {
    EngineCall call;
    call.request = TRY(request_for(data_dir, inspection.stored, printer, inspection.file, false));
    call.program = TRY(helper_path());
    return call;
}

// Printing converts colour strictly; the inspection says so up front when that would fail.
void add_color_warning(const std::filesystem::path& data_dir, const state::Preset& preset,
                       native::DocumentInfo& document) {
    // Other colour modes get no warning, as the strict conversion is tried for this mode alone.
    if (preset.color_management.mode != color::ColorMode::Application)
        return;
    // The conversion is made only to see whether it fails; its result is discarded, and its error
    // text becomes part of the warning.
    Result<color::NativeColorManagement> strict = color::native_color(data_dir, preset, true);
    if (strict)
        return;
    document.warnings.push_back("ICC setup is incomplete: " + strict.error() +
                                " Printing and converted previews are unavailable until this is "
                                "resolved.");
}

}  // namespace

platform::Task<Result<native::DocumentInfo>> inspect_document(native::Bridge bridge,
                                                              std::shared_ptr<Backend> backend,
                                                              std::string file_path,
                                                              std::string preset_id) {
    auto waiting = backend->backend_lock->wait();
    // The guard lives until the coroutine ends, so the lock stays held across the printer lookup
    // and the engine call, and other users of the lock wait for the whole inspection. It is taken
    // before the state is loaded, so the preset is read under it.
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    // This reference stays valid across the awaits because the coroutine owns its backend
    // parameter.
    const std::filesystem::path& data_dir = backend->data_dir;
    Result<Inspection> inspection = checked_inspection(data_dir, preset_id, file_path);
    if (!inspection)
        co_return fail(std::move(inspection).error());
    // The bridge is still needed for the engine call, so it is moved only there.
    auto finding = native::printer(bridge, inspection->stored.preset.printer_id);
    CO_TRY(printer, finding);
    Result<EngineCall> call = inspect_call(data_dir, *inspection, *printer);
    if (!call)
        co_return fail(std::move(call).error());
    auto measuring = native::invoke(std::move(bridge), std::move(call->program), "inspect",
                                    std::move(call->request));
    CO_TRY(response, measuring);
    Result<native::DocumentInfo> document = native::require_document(std::move(response).take());
    if (!document)
        co_return fail(std::move(document).error());
    // Comes last because it appends to the warnings of the measured document; it never turns a
    // successful inspection into a failure.
    add_color_warning(data_dir, inspection->stored.preset, *document);
    co_return document;
}

// Both get calls throw on anything but a string, so the command's parameter list must declare
// filePath and presetId as required strings.
platform::Task<CommandReply> inspect_document_command(CommandContext context, Arguments arguments) {
    auto inspecting = inspect_document(print_bridge(context), std::move(context.backend),
                                       arguments.value("filePath").get<std::string>(),
                                       arguments.value("presetId").get<std::string>());
    Result<native::DocumentInfo> document = co_await std::move(inspecting);
    co_return command_reply(std::move(document));
}

}  // namespace app
