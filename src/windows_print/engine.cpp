#include "windows_print/engine.hpp"

#include <optional>
#include <vector>

#include "native/records/engine_reply.hpp"
#include "native/records/page_rule.hpp"
#include "platform/system_allocator.hpp"
#include "windows_print/apartment.hpp"
#include "windows_print/color_transform.hpp"
#include "windows_print/device_context.hpp"
#include "windows_print/engine_outputs.hpp"
#include "windows_print/printers.hpp"
#include "windows_print/profile_operations.hpp"
#include "windows_print/render_budget.hpp"
#include "windows_print/settings_dialog.hpp"
#include "windows_print/submit.hpp"
#include "windows_print/tickets.hpp"

namespace windows_print {
namespace {

// A sheet preview has no device: its sheet is drawn at the resolution pages are printed at.
constexpr double sheet_preview_dpi = 300;

// Only application colour is checked: its profile must make a transform from sRGB.
Status colour_gate(const native::HelperRequest& request, native::DocumentInfo& document) {
    const color::NativeColorManagement& colour = request.color_management;
    if (colour.mode != color::ColorMode::Application)
        return {};
    if (colour.black_point_compensation) {
        return fail(
            "Windows ICM does not support explicit black point compensation. Disable it in this "
            "preset.");
    }
    if (!colour.profile_path)
        return fail("ICC profile missing.");
    TRY(transform(*colour.profile_path, static_cast<int>(colour.rendering_intent)));
    document.color_management = std::string(native::color_management_application);
    return {};
}

// The sheet of a preview that belongs to no printer: the first page's own size, all printable.
Paper own_sheet(const native::PageInfo& first_page) {
    return Paper{.width_mm = first_page.width_mm,
                 .height_mm = first_page.height_mm,
                 .printable_left_mm = 0,
                 .printable_top_mm = 0,
                 .printable_right_mm = first_page.width_mm,
                 .printable_bottom_mm = first_page.height_mm,
                 .dpi_x = sheet_preview_dpi,
                 .dpi_y = sheet_preview_dpi};
}

// The sheet-thumbnail cache previews downloaded sheets: no printer, ticket or device context is
// involved, so this runs before the printer identity check, which its requests cannot pass.
Result<json::Tree> sheet_thumbnail(const native::HelperRequest& request) {
    OpenedArtwork opened = TRY(artwork(request, std::nullopt));
    native::DocumentInfo& document = opened.document;
    const Paper sheet = own_sheet(document.pages.at(0));
    std::vector<native::MeasuredPage> measured;
    for (const native::PageInfo& page : document.pages)
        measured.push_back({page.width_mm, page.height_mm});
    native::PageFacts facts =
        native::apply_page_rule(measured,
                                {request.scale_percent, request.offset_x_mm, request.offset_y_mm,
                                 request.allow_paper_clipping},
                                sheet);
    document.pages = std::move(facts.pages);
    document.fits = facts.fits;
    document.requires_clipping = facts.requires_clipping;
    TRY(colour_gate(request, document));
    TRY(check_render_budget(opened.artwork, *request.file_path));
    return write_thumbnail(opened.artwork, document, sheet, request);
}

Result<json::Tree> printer_operation(const EngineServices& services, std::string_view operation,
                                     const native::HelperRequest& request) {
    if (operation == "settings")
        return settings(services.spooler, request);
    const Handle printer = TRY(open(services.spooler, request.printer_name));
    std::vector<std::uint8_t> devmode = TRY(ticket(request, printer, operation != "inspect"));
    const Dc context = TRY(dc(services.spooler, request.printer_name, devmode));
    const Paper sheet = TRY(paper(context));
    OpenedArtwork opened = TRY(artwork(request, sheet));
    TRY(colour_gate(request, opened.document));

    if (operation == "inspect")
        return native::engine_reply::inspect(opened.document);
    TRY(check_render_budget(opened.artwork, *request.file_path));
    if (operation == "preview")
        return write_preview(opened.artwork, opened.document, sheet, request);
    if (operation == "thumbnail")
        return write_thumbnail(opened.artwork, opened.document, sheet, request);
    if (operation == "print") {
        return submit(services, opened.artwork, opened.document, sheet, request,
                      std::move(devmode));
    }
    return fail("Unsupported Windows operation: " + std::string(operation) + ".");
}

}  // namespace

Result<json::Tree> run(const EngineServices& services, const std::string& /*program_path*/,
                       std::string_view operation, json::Tree payload) {
    const Apartment apartment = TRY(Apartment::enter());
    if (operation == "inspect-profile")
        return inspect_profile(payload);
    if (operation == "profile-paths")
        return profile_paths();
    const native::HelperRequest request = TRY(json::from_tree<native::HelperRequest>(payload));
    payload = nullptr;
    if (operation == "sheet-thumbnail")
        return sheet_thumbnail(request);
    if (printer_id(request.printer_name) != request.printer_id)
        return fail("The Windows printer identity does not match this preset.");
    auto reply = printer_operation(services, operation, request);
    // What the operation freed (its rasters, the renderer's pages) goes back to the system now,
    // not whenever the allocator would: the next job starts from the same size.
    platform::release_free_memory();
    return reply;
}

}  // namespace windows_print
