/*
 * Gives the watcher its way to print through the native bridge, in two stages. The first looks up
 * the printer, builds the request and has the helper inspect the sheet; the second, a separate
 * object that owns everything it needs, submits the job. A sheet that can't be printed is
 * therefore refused before a print object exists.
 */
#include "main/commands/live_events_sheet_printer.hpp"

#include <utility>

#include "live_events/view.hpp"
#include "main/commands/helper_path.hpp"
#include "main/commands/printer_readiness.hpp"
#include "main/commands/request_builder.hpp"
#include "native/records/require_document.hpp"

namespace app {

namespace {

// One checked print, ready to send. It owns its request, so the printer object that made it
// needn't outlive it.
class BridgePrint final : public live_events::PreparedPrint {
  public:
    BridgePrint(native::Bridge bridge, std::filesystem::path helper, native::HelperRequest request)
        : bridge_(std::move(bridge)), helper_(std::move(helper)), request_(std::move(request)) {}

    // Moves the request out, so call it once per object. A failed call, a refusal and a cancelled
    // job all give false; the error text isn't kept.
    platform::Task<bool> submit() override {
        auto printing = native::invoke(bridge_, helper_, "print", std::move(request_));
        Result<native::HelperResponse> response = co_await std::move(printing);
        co_return response && response->submitted && !response->cancelled;
    }

  private:
    native::Bridge bridge_;
    std::filesystem::path helper_;
    native::HelperRequest request_;
};

class BridgeSheetPrinter final : public live_events::SheetPrinter {
  public:
    BridgeSheetPrinter(native::Bridge bridge, std::filesystem::path data_dir)
        : bridge_(std::move(bridge)), data_dir_(std::move(data_dir)) {}

    platform::Task<Result<std::unique_ptr<live_events::PreparedPrint>>> prepare(
        state::StoredPreset preset, std::filesystem::path file, std::uint32_t copies,
        bool allow_margin_clipping) override {
        auto lookup = native::printer(bridge_, preset.preset.printer_id);
        CO_TRY(printer, lookup);
        // Stops here for a printer that isn't ready, before the helper is started for the
        // inspection.
        if (Status ready = printer_can_submit(*printer); !ready)
            co_return fail(std::move(ready).error());
        Result<native::HelperRequest> request =
            request_for(data_dir_, preset, *printer, file, true);
        if (!request)
            co_return fail(std::move(request).error());
        Result<std::filesystem::path> helper = helper_path();
        if (!helper)
            co_return fail(std::move(helper).error());
        // Passes copies of the request and the helper path, because both are needed again for the
        // print.
        auto inspecting = native::invoke(bridge_, *helper, "inspect", *request);
        CO_TRY(response, inspecting);
        Result<native::DocumentInfo> document =
            native::require_document(std::move(response).take());
        if (!document)
            co_return fail(std::move(document).error());
        // An unknown fit counts as not fitting, as in the manual print.
        if (Status fits = live_events::check_page_fit(
                document->fits.value_or(false), document->requires_clipping, allow_margin_clipping);
            !fits)
            co_return fail(std::move(fits).error());
        // Set after the inspection, so they apply to the print request alone.
        request->copies = copies;
        request->accept_margin_clipping = allow_margin_clipping;
        // The bridge is copied, since this printer keeps its own for the next sheet; the request
        // and path are handed over.
        co_return std::unique_ptr<live_events::PreparedPrint>(
            std::make_unique<BridgePrint>(bridge_, std::move(*helper), std::move(*request)));
    }

  private:
    native::Bridge bridge_;
    std::filesystem::path data_dir_;
};

}  // namespace

std::shared_ptr<live_events::SheetPrinter> bridge_sheet_printer(native::Bridge bridge,
                                                                std::filesystem::path data_dir) {
    return std::make_shared<BridgeSheetPrinter>(std::move(bridge), std::move(data_dir));
}

}  // namespace app
