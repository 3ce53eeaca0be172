/*
 * Turns a stored preset and a document path into "inspect" and "print" calls to the native helper,
 * and sorts print results by whether the document may have left the program. The group forwards
 * each call to the adapter at its current index, so select_turn has to come before the calls meant
 * for that turn. The printer is looked up afresh for both operations, so its readiness is judged
 * at that moment.
 */
#include "main/commands/automation_adapter.hpp"

#include <utility>

#include "main/commands/printer_readiness.hpp"
#include "main/commands/request_builder.hpp"
#include "native/records/require_document.hpp"
#include "native/records/validate_file.hpp"

namespace app {
namespace {

using automation::SubmitOutcome;
using Kind = SubmitOutcome::Kind;

// For failures found before the print helper is invoked, when nothing can have been sent.
SubmitOutcome not_submitted(std::string message) {
    return {.kind = Kind::NotSubmitted, .message = std::move(message)};
}

// For results after the print helper was invoked without a clear success: the document may or may
// not have been queued, so this must stay distinct from NotSubmitted.
SubmitOutcome uncertain(std::string message) {
    return {.kind = Kind::Uncertain, .message = std::move(message)};
}

}  // namespace

NativeAdapter::NativeAdapter(native::Bridge bridge, state::StoredPreset preset,
                             std::filesystem::path data_dir, std::filesystem::path helper,
                             automation::FolderGuard guard, automation::CancelFlag cancel)
    : bridge_(std::move(bridge)),
      preset_(std::move(preset)),
      data_dir_(std::move(data_dir)),
      helper_(std::move(helper)),
      guard_(std::move(guard)),
      cancel_(std::move(cancel)) {}

// Goes from cheap to costly: the file check, the printer lookup and readiness, then the request.
// The helper is invoked only when all of them pass, and the first failure is the answer.
platform::Task<Result<native::DocumentInfo>> NativeAdapter::inspect(std::string path) const {
    Result<std::filesystem::path> checked = native::validate_file(path);
    if (!checked)
        co_return fail(std::move(checked).error());
    auto lookup = native::printer(bridge_, preset_.preset.printer_id);
    CO_TRY(printer, lookup);
    if (Status ready = printer_can_submit(*printer); !ready)
        co_return fail(std::move(ready).error());
    Result<native::HelperRequest> request =
        request_for(data_dir_, preset_, *printer, std::filesystem::path(path), true);
    if (!request)
        co_return fail(std::move(request).error());
    auto inspecting = native::invoke(bridge_, helper_, "inspect", std::move(*request));
    CO_TRY(response, inspecting);
    co_return native::require_document(std::move(response).take());
}

platform::Task<SubmitOutcome> NativeAdapter::submit(std::string path) const {
    auto lookup = native::printer(bridge_, preset_.preset.printer_id);
    Result<native::Printer> printer = co_await std::move(lookup);
    if (!printer)
        co_return not_submitted(std::move(printer).error());
    if (Status ready = printer_can_submit(*printer); !ready)
        co_return not_submitted(std::move(ready).error());
    Result<native::HelperRequest> request =
        request_for(data_dir_, preset_, *printer, std::filesystem::path(path), true);
    if (!request)
        co_return not_submitted(std::move(request).error());
    // Clipping at the margins is accepted only if the preset asks for the calibration crop.
    request->accept_margin_clipping = preset_.preset.calibration_crop;
    // The folder guard and the cancel flag are checked last, after the lookup has suspended, so a
    // change or a stop during that wait still prevents the print. Once the helper is invoked
    // below, this method no longer looks at the flag.
    if (Status guarded = guard_.validate(); !guarded)
        co_return not_submitted(std::move(guarded).error());
    if (cancel_->load())
        co_return not_submitted("Stopped before submission.");
    auto printing = native::invoke(bridge_, helper_, "print", std::move(*request));
    Result<native::HelperResponse> response = co_await std::move(printing);
    if (!response)
        co_return uncertain(std::move(response).error());
    // Both flags count: submitted true with cancelled true is still uncertain, as is submitted
    // false. Only submitted without cancelled gives the default outcome.
    if (response->submitted && !response->cancelled)
        co_return SubmitOutcome{};
    co_return uncertain("The native operation did not confirm successful submission.");
}

GroupAdapter::GroupAdapter(std::vector<NativeAdapter> adapters) : adapters_(std::move(adapters)) {}

const NativeAdapter& GroupAdapter::current() const {
    // Needs at least one adapter. The index then stays in range, since it starts at 0, select_turn
    // stores a remainder of the size, and the vector does not change after construction.
    return adapters_[current_.load()];
}

bool GroupAdapter::allows_clipping() const {
    return current().preset().preset.calibration_crop;
}

void GroupAdapter::select_turn(std::uint64_t turn) {
    // With three adapters, turns 0 to 4 select 0, 1, 2, 0 and 1, so the same turn leads to the
    // same preset as long as the group is the same. An empty group has no valid remainder.
    current_.store(turn % adapters_.size());
}

automation::Destination GroupAdapter::destination() const {
    const state::Preset& preset = current().preset().preset;
    return {
        .preset_id = preset.id, .preset_name = preset.name, .printer_name = preset.printer_name};
}

std::size_t GroupAdapter::count() const {
    return adapters_.size();
}

// A preset without a driver summary is reported as one copy.
automation::Details GroupAdapter::details() const {
    const state::Preset& preset = current().preset().preset;
    return {.printer_name = preset.printer_name,
            .copies = preset.summary ? preset.summary->copies : 1};
}

// The adapter is picked once, when the body runs, so a later select_turn does not redirect an
// inspection already under way.
platform::Task<Result<native::DocumentInfo>> GroupAdapter::inspect(std::string path) {
    auto inspecting = current().inspect(std::move(path));
    co_return co_await std::move(inspecting);
}

platform::Task<SubmitOutcome> GroupAdapter::submit(std::string path) {
    auto submitting = current().submit(std::move(path));
    co_return co_await std::move(submitting);
}

}  // namespace app
