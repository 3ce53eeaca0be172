#pragma once
// How measured page sizes become the page list and the document's fit and clipping facts.
#include <optional>
#include <span>
#include <vector>

#include "native/records/document_info.hpp"
#include "windows_print/records/paper.hpp"

namespace native {

inline constexpr double fit_tolerance_mm = 0.05;

struct MeasuredPage {
    double width_mm = 0;
    double height_mm = 0;
};

// What the request says about placing the artwork on the sheet.
struct Placement {
    double scale_percent = 100;
    double offset_x_mm = 0;
    double offset_y_mm = 0;
    bool allow_paper_clipping = false;
};

struct PageFacts {
    std::vector<PageInfo> pages;
    std::optional<bool> fits;  // absent without a sheet
    bool requires_clipping = false;
};

// Without a sheet the pages are only scaled.
PageFacts apply_page_rule(std::span<const MeasuredPage> measured, const Placement& placement,
                          const std::optional<windows_print::Paper>& sheet);

}  // namespace native
