/*
 * Defines the settings of one engine operation and their JSON keys. The caller fills a
 * HelperRequest, to_json checks its texts and makes the tree, and the engine reads the tree back
 * through the same field table. A new text member therefore needs both an entry in the table and a
 * UTF-8 check in to_json.
 */
#pragma once
// What one print-engine operation works on, and the payload of "inspect-profile". Both travel to
// the engine as in-memory JSON trees; the engine reads them with json::from_tree.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "color/records/color_management.hpp"
#include "json/record.hpp"
#include "json/tree.hpp"
#include "platform/result.hpp"

namespace native {

struct HelperRequest {
    std::optional<std::string> file_path;
    std::string printer_name;
    std::string printer_id;
    std::string snapshot_path;
    // A percentage, not a factor: 100 keeps the measured size. The key is required, so this
    // default helps only code that builds the struct, not a tree that lacks `scalePercent`.
    double scale_percent = 100;
    double offset_x_mm = 0;
    double offset_y_mm = 0;
    std::optional<double> png_dpi;
    std::optional<std::string> output_path;
    bool accept_margin_clipping = false;
    bool allow_paper_clipping = false;
    // Absent and zero are different requests: an absent value drops the key, while zero is sent as
    // a number.
    std::optional<std::uint32_t> copies;
    color::NativeColorManagement color_management;
};

struct ProfileRequest {
    std::string profile_path;
};

// Fail only when a path (or another text) is not valid UTF-8.
Result<json::Tree> to_json(const HelperRequest& request);
Result<json::Tree> to_json(const ProfileRequest& request);

}  // namespace native

template <>
struct json::Record<native::HelperRequest> {
    static constexpr std::string_view name = "HelperRequest";
    static auto fields() {
        using T = native::HelperRequest;
        // Entries marked omitted_when_absent leave their key out when the member is empty. The
        // offsets may be missing on reading and then become 0, which keeps the page centred; a
        // missing required key makes the read fail.
        return std::tuple{optional("filePath", &T::file_path).omitted_when_absent(),
                          required("printerName", &T::printer_name),
                          required("printerId", &T::printer_id),
                          required("snapshotPath", &T::snapshot_path),
                          required("scalePercent", &T::scale_percent),
                          defaulted("offsetXMm", &T::offset_x_mm, 0.0),
                          defaulted("offsetYMm", &T::offset_y_mm, 0.0),
                          optional("pngDpi", &T::png_dpi),
                          optional("outputPath", &T::output_path).omitted_when_absent(),
                          required("acceptMarginClipping", &T::accept_margin_clipping),
                          required("allowPaperClipping", &T::allow_paper_clipping),
                          optional("copies", &T::copies).omitted_when_absent(),
                          required("colorManagement", &T::color_management)};
    }
};

template <>
struct json::Record<native::ProfileRequest> {
    static constexpr std::string_view name = "ProfileRequest";
    static auto fields() {
        return std::tuple{required("profilePath", &native::ProfileRequest::profile_path)};
    }
};
