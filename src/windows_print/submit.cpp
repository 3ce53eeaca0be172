#include "windows_print/submit.hpp"

#include <optional>
#include <string>

#include "native/records/engine_reply.hpp"
#include "platform/devmode_layout.hpp"
#include "platform/worker_pool.hpp"
#include "windows_print/color_transform.hpp"
#include "windows_print/device_context.hpp"
#include "windows_print/devmode.hpp"
#include "windows_print/page_ahead.hpp"
#include "windows_print/pixel_rounding.hpp"
#include "windows_print/print_summary.hpp"
#include "windows_print/raster.hpp"

namespace windows_print {
namespace {

Status refuse_what_would_print_wrongly(const native::DocumentInfo& document,
                                       const native::HelperRequest& request) {
    if (document.fits == false) {
        return fail("Artwork exceeds the selected paper size at this scale. No job was sent.");
    }
    if (document.requires_clipping && !request.accept_margin_clipping) {
        return fail(
            "Artwork enters the printer margins. Review and explicitly accept clipping before "
            "sending.");
    }
    return {};
}

Result<std::uint32_t> copy_count(const native::HelperRequest& request,
                                 std::span<const std::uint8_t> devmode, const Paper& paper) {
    const state::PrintSummary print_summary =
        TRY(summary(request, devmode, paper.width_mm, paper.height_mm));
    const std::uint32_t copies = request.copies.value_or(print_summary.copies);
    if (copies < 1 || copies > 99)
        return fail("Choose 1–99 copies.");
    return copies;
}

// Copies are made by sending the pages again, and every page is placed at its physical size: the
// driver must neither repeat nor scale.
void one_copy_at_full_scale(std::span<std::uint8_t> devmode) {
    set_full_scale(devmode);
    namespace layout = platform::devmode;
    layout::write_u16(devmode, layout::copies, 1);
    layout::write_u32(devmode, layout::fields,
                      layout::read_u32(devmode, layout::fields) | layout::dm_copies);
}

Status set_colour_handling(platform::DocumentSink& sink,
                           const color::NativeColorManagement& colour) {
    if (colour.mode == color::ColorMode::Printer) {
        sink.set_icm_mode(platform::gdi::icm_on);  // the driver's own handling either way
        return {};
    }
    if (!colour.driver_color_management_disabled || colour.black_point_compensation)
        return fail("Complete Windows ICC setup before printing.");
    if (sink.set_icm_mode(platform::gdi::icm_off) == 0) {
        return fail(
            "The driver cannot disable Windows ICM. Application color output is blocked to avoid "
            "double correction.");
    }
    return {};
}

// An image is decoded once for all copies, each band converted while the bands below it are
// still decoded; a decoding failure is told before a conversion failure, as one after the other.
Result<Raster> prepared_image(const Artwork::Image& image, PageConversion& conversion) {
    BandConversion bands(conversion);
    Raster picture = TRY(image_raster(image, print_longest_edge, bands));
    TRY(bands.status());
    return picture;
}

platform::DeviceRect device_rect(const native::PageInfo& page, const Paper& paper,
                                 const native::HelperRequest& request) {
    const double sw = page.scaled_width_mm;
    const double sh = page.scaled_height_mm;
    return {
        .x = round_to_i32(
            ((paper.width_mm - sw) * 0.5 + request.offset_x_mm - paper.printable_left_mm) *
            paper.dpi_x / 25.4),
        .y = round_to_i32(
            ((paper.height_mm - sh) * 0.5 + request.offset_y_mm - paper.printable_top_mm) *
            paper.dpi_y / 25.4),
        .width = round_to_i32(sw * paper.dpi_x / 25.4),
        .height = round_to_i32(sh * paper.dpi_y / 25.4),
    };
}

// The page's picture goes to the sink, which has made what it sends of it once this returns.
Status draw_page(platform::DocumentSink& sink, const RasterView& picture,
                 const platform::DeviceRect& destination) {
    if (sink.start_page() <= 0)
        return fail("The printer failed to start a page.");
    sink.set_stretch_blt_mode(platform::gdi::halftone);
    platform::BitmapInfoHeader header;
    header.width = static_cast<std::int32_t>(picture.width);
    header.height = -static_cast<std::int32_t>(picture.height);
    const int lines = sink.stretch_dib_bits(destination, header, picture.pixels);
    if (lines == 0 || lines == platform::gdi::error)
        return fail("The printer could not render the page.");
    return {};
}

Status end_page(platform::DocumentSink& sink) {
    if (sink.end_page() <= 0)
        return fail("The printer failed to end a page.");
    return {};
}

Status send_blank_page(platform::DocumentSink& sink) {
    if (sink.start_page() <= 0)
        return fail("The printer failed to start a page.");
    if (sink.end_page() <= 0)
        return fail("The printer failed to end a page.");
    return {};
}

// The copies are pages of one document: printed on both sides, a copy of an odd page count would
// end on the front of a sheet whose back the next copy would take.
bool copies_need_a_blank_page(std::span<const std::uint8_t> devmode,
                              const native::DocumentInfo& document, std::uint32_t copies) {
    namespace dm = platform::devmode;
    if (copies < 2 || document.page_count % 2 == 0 || devmode.size() < dm::public_size)
        return false;
    const bool duplex_set = (dm::read_u32(devmode, dm::fields) & dm::dm_duplex) != 0;
    const auto duplex = dm::read_u16(devmode, dm::duplex);
    return duplex_set && (duplex == dm::duplex_long_edge || duplex == dm::duplex_short_edge);
}

// Copy after copy, page after page; a PDF page is rendered afresh each time on the renderer's
// thread, converted here and released once drawn, so the next page renders while this one is
// sent.
Status send_pages(platform::DocumentSink& sink, const Artwork& artwork,
                  const native::DocumentInfo& document, const Paper& paper,
                  const native::HelperRequest& request, std::uint32_t copies, bool blank_between,
                  std::optional<Raster>& image, PageConversion& conversion) {
    std::optional<PageAhead> ahead;
    if (const auto* pdf = std::get_if<Artwork::Pdf>(&artwork.form))
        ahead.emplace(pdf->document, document, std::size_t{copies} * document.page_count);
    for (std::uint32_t copy = 0; copy < copies; ++copy) {
        if (copy > 0 && blank_between)
            TRY(send_blank_page(sink));
        for (std::size_t i = 0; i < document.page_count; ++i) {
            const platform::DeviceRect destination =
                device_rect(document.pages.at(i), paper, request);
            if (image) {
                TRY(draw_page(sink, view_of(*image), destination));
                TRY(end_page(sink));
                continue;
            }
            const RasterView picture = TRY(ahead->next());
            TRY(conversion.apply(picture));
            TRY(draw_page(sink, picture, destination));
            ahead->release();
            TRY(end_page(sink));
        }
    }
    return {};
}

Error incomplete(std::string text) {
    return Error{std::move(text) + std::string(submission_incomplete)};
}

}  // namespace

Result<json::Tree> submit(const EngineServices& services, const Artwork& artwork,
                          const native::DocumentInfo& document, const Paper& paper,
                          const native::HelperRequest& request, std::vector<std::uint8_t> devmode) {
    TRY(refuse_what_would_print_wrongly(document, request));
    const std::uint32_t copies = TRY(copy_count(request, devmode, paper));
    if (document.pages.size() != document.page_count || document.pages.empty())
        return fail("The page is not part of this artwork.");
    one_copy_at_full_scale(devmode);
    const Dc context = TRY(dc(services.spooler, request.printer_name, devmode));
    // One set of worker threads for the job: colour conversion and compression take turns.
    platform::WorkerPool workers;
    const auto sink =
        services.documents.open(request.printer_name, devmode, context.context(), workers);
    if (!sink)
        return fail("The printer driver could not create a print context.");
    TRY(set_colour_handling(*sink, request.color_management));

    // An image is decoded once for all copies, before anything reaches the spooler.
    PageConversion conversion(request, workers);
    std::optional<Raster> image;
    if (const auto* picture = std::get_if<Artwork::Image>(&artwork.form))
        image = TRY(prepared_image(*picture, conversion));

    const int job = sink->start_doc(std::string(print_document_name));
    if (job <= 0)
        return fail("Windows did not accept the print document. Check the queue before retrying.");
    const bool blank_between = copies_need_a_blank_page(devmode, document, copies);
    if (auto sent = send_pages(*sink, artwork, document, paper, request, copies, blank_between,
                               image, conversion);
        !sent) {
        sink->abort_doc();
        return incomplete(std::move(sent).error());
    }
    if (sink->end_doc() <= 0) {
        sink->abort_doc();
        return incomplete("Windows did not confirm the final spool submission.");
    }
    // The job is the spooler's now: even a failure to describe it must not read as "not sent".
    auto reply = native::engine_reply::print(document, static_cast<std::uint64_t>(job));
    if (!reply)
        return incomplete(std::move(reply).error());
    return reply;
}

}  // namespace windows_print
