/*
 * Turns a PDF array value into a PageBox or an error. rect checks the type first, then the length,
 * then reads the corners through coordinate, whose type error it passes on; the test on the
 * finished box comes last.
 */
#include "windows_source_sizing/page_box.hpp"

#include <array>
#include <cmath>

#include "windows_source_sizing/pdf_type_error.hpp"

namespace windows_print::source_sizing {
namespace {

constexpr const char* invalid_box = "Invalid PDF page box.";

// Integers pass through a 32-bit float as reals do, so both read the same as the file's numbers.
Result<double> coordinate(const platform::PdfObject& value) {
    switch (value.type()) {
        case platform::PdfType::integer:
            return static_cast<double>(static_cast<float>(value.integer()));
        case platform::PdfType::real:
            return static_cast<double>(static_cast<float>(value.real()));
        default:
            return wrong_type("Integer or Real", value);
    }
}

}  // namespace

Result<PageBox> rect(const platform::PdfObject& value) {
    if (value.type() != platform::PdfType::array)
        return wrong_type("Array", value);
    if (value.size() != 4)
        return fail(invalid_box);
    std::array<double, 4> corners{};
    for (std::size_t index = 0; index < corners.size(); ++index) {
        corners[index] = TRY(coordinate(value.item(index)));
    }
    const PageBox box{corners[0], corners[1], corners[2], corners[3]};
    const bool finite = std::isfinite(box.x0) && std::isfinite(box.y0) && std::isfinite(box.x1) &&
                        std::isfinite(box.y1);
    // The finite test is separate because an infinite corner can still satisfy x0 < x1. Equal
    // edges are refused too: [0 0 612 792] passes, [0 0 0 792] does not.
    if (!finite || !(box.x0 < box.x1) || !(box.y0 < box.y1))
        return fail(invalid_box);
    return box;
}

}  // namespace windows_print::source_sizing
