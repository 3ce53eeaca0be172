/*
 * Carries an artwork's measurements out of the engine and fixes how they look as JSON.
 * apply_page_rule works out the page list, the fit flag and the clipping flag; engine_reply writes
 * the record under `document`, and HelperResponse reads it back through the same field table.
 * require_document then refuses a record whose page count and page list disagree or whose sizes
 * are unusable.
 */
#pragma once
// What the print engine learns about an artwork: its pages, resolution, notes and fit facts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"

namespace native {

// One page as measured (display orientation) and at the request's scale, in millimetres.
struct PageInfo {
    double width_mm = 0;
    double height_mm = 0;
    // Measured size times the request's percentage over 100: a 200 mm page at 50 percent gives 100
    // mm here.
    double scaled_width_mm = 0;
    double scaled_height_mm = 0;
};

struct DocumentInfo {
    std::string format;  // "PDF", "PNG" or "JPEG"
    // Travels beside the list instead of being derived from it, so both must be set together:
    // require_document refuses zero or a count that differs from pages.size().
    std::uint64_t page_count = 0;
    std::vector<PageInfo> pages;
    std::optional<double> dpi_x;
    std::optional<double> dpi_y;
    std::vector<std::string> warnings;
    std::optional<bool> fits;  // absent when measured without a sheet
    // The page rule leaves this false when it has no sheet, so false says nothing about the
    // margins while `fits` is absent.
    bool requires_clipping = false;
    std::optional<std::string> source_color_profile;
    std::optional<std::string> color_management;
};

inline constexpr std::string_view measuring_warning =
    "Windows raster output preserves physical geometry; screen preview is not a calibrated color "
    "proof.";

inline constexpr std::string_view source_profile_pdf =
    "Windows PDF renderer interprets document colors; sRGB raster intermediate";
inline constexpr std::string_view source_profile_png =
    "Windows Imaging interprets embedded image profile; sRGB if absent";
// The arrow is not ASCII, so this literal has to be compiled as UTF-8; otherwise a reply that
// carries it would not be valid JSON text.
inline constexpr std::string_view source_profile_jpeg_embedded =
    "Embedded JPEG ICC interpreted by Windows Imaging → sRGB intermediate";
inline constexpr std::string_view source_profile_jpeg_assumed =
    "JPEG without embedded ICC; sRGB assumed";

inline constexpr std::string_view color_management_printer =
    "Windows printer/driver color handling";
inline constexpr std::string_view color_management_application =
    "Windows ICM explicit sRGB → selected RGB ICC, 8-bit raster; vendor driver correction must be "
    "disabled. Not a calibrated soft proof.";

}  // namespace native

template <>
struct json::Record<native::PageInfo> {
    static constexpr std::string_view name = "PageInfo";
    static auto fields() {
        using T = native::PageInfo;
        return std::tuple{required("widthMm", &T::width_mm), required("heightMm", &T::height_mm),
                          required("scaledWidthMm", &T::scaled_width_mm),
                          required("scaledHeightMm", &T::scaled_height_mm)};
    }
};

template <>
struct json::Record<native::DocumentInfo> {
    static constexpr std::string_view name = "DocumentInfo";
    static auto fields() {
        using T = native::DocumentInfo;
        // One table serves both directions, so a renamed key changes writer and reader together.
        // The optional entries match the std::optional members, which lets a reader tell "not
        // known" from zero or false.
        return std::tuple{required("format", &T::format),
                          required("pageCount", &T::page_count),
                          required("pages", &T::pages),
                          optional("dpiX", &T::dpi_x),
                          optional("dpiY", &T::dpi_y),
                          required("warnings", &T::warnings),
                          optional("fits", &T::fits),
                          required("requiresClipping", &T::requires_clipping),
                          optional("sourceColorProfile", &T::source_color_profile),
                          optional("colorManagement", &T::color_management)};
    }
};
