/*
 * Resizes a PDF by wrapping each page's content, not by rewriting its drawing operators. size_page
 * reads what the page shows, fits that into the target, stores the old content as a form XObject
 * and gives the page a short stream that draws the form through a placement matrix. Everything is
 * read from a page before rewrite_page replaces its entries. The document is written out only
 * after each page has succeeded.
 */
#include "windows_source_sizing/vector_pdf.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "windows_source_sizing/checked_pdf.hpp"
#include "windows_source_sizing/inherited.hpp"
#include "windows_source_sizing/page_box.hpp"
#include "windows_source_sizing/pdf_numbers.hpp"
#include "windows_source_sizing/pdf_type_error.hpp"
#include "windows_source_sizing/strict_content.hpp"

namespace windows_print::source_sizing {
namespace {

using platform::PdfObject;
using platform::PdfType;

constexpr std::size_t largest_output_bytes = std::size_t{512} << 20;
constexpr double largest_user_unit = 75000;

// What a viewer shows of a source page, and how to draw it onto its new sheet.
struct PageGeometry {
    PageBox box;  // the media box within the crop box
    int rotation = 0;
    double user_unit = 1;
};

using Matrix = std::array<double, 6>;

// Annotations lie outside the content stream and have coordinates of their own, so wrapping the
// content would not scale them. A missing or empty array passes.
Status refuse_annotations(const PdfObject& page) {
    const auto annotations = page.get("Annots");
    if (!annotations)
        return {};
    if (annotations->type() != PdfType::array)
        return wrong_type("Array", *annotations);
    if (annotations->size() > 0) {
        return fail(
            "This PDF has annotations or form fields. Export a flattened PDF to preserve their "
            "appearance when resizing.");
    }
    return {};
}

Result<PageBox> effective_box(const PdfObject& page) {
    const auto media = TRY(inherited(page, "MediaBox"));
    if (!media)
        return fail("PDF page has no MediaBox.");
    PageBox box = TRY(rect(*media));
    const auto crop = TRY(inherited(page, "CropBox"));
    if (crop) {
        const PageBox cut = TRY(rect(*crop));
        // The overlap of the two boxes: media [0 0 612 792] with crop [10 10 700 700] gives [10 10
        // 612 700].
        box = {std::max(box.x0, cut.x0), std::max(box.y0, cut.y0), std::min(box.x1, cut.x1),
               std::min(box.y1, cut.y1)};
    }
    // Each box is valid on its own, but two that do not overlap, or only touch, leave nothing to
    // show.
    if (box.x0 >= box.x1 || box.y0 >= box.y1)
        return fail("PDF crop box is outside its page.");
    return box;
}

// Degrees clockwise, 0, 90, 180 or 270.
Result<int> rotation(const PdfObject& page) {
    const auto value = TRY(inherited(page, "Rotate"));
    if (!value)
        return 0;
    if (value->type() != PdfType::integer)
        return wrong_type("Integer", *value);
    // In C++ the remainder keeps the sign, so -90 stays -90 and needs the step below to become
    // 270; 450 becomes 90.
    std::int64_t degrees = value->integer() % 360;
    if (degrees < 0)
        degrees += 360;
    if (degrees % 90 != 0)
        return fail("PDF rotation must be a multiple of 90 degrees.");
    return static_cast<int>(degrees);
}

// Only the page's own entry counts: the unit is not inherited.
Result<double> user_unit(const PdfObject& page) {
    const auto value = page.get("UserUnit");
    if (!value)
        return 1.0;
    float unit = 0;
    if (value->type() == PdfType::integer) {
        unit = static_cast<float>(value->integer());
    } else if (value->type() == PdfType::real) {
        unit = static_cast<float>(value->real());
    } else {
        return wrong_type("Integer or Real", *value);
    }
    // The test runs on the 32-bit value, after conversion. Its negated form refuses NaN as well as
    // zero, negative and infinite units.
    if (!(std::isfinite(unit) && unit > 0 && unit <= largest_user_unit)) {
        return fail("Invalid PDF UserUnit.");
    }
    return static_cast<double>(unit);
}

Result<PageGeometry> page_geometry(const PdfObject& page) {
    PageGeometry geometry;
    geometry.box = TRY(effective_box(page));
    geometry.rotation = TRY(rotation(page));
    geometry.user_unit = TRY(user_unit(page));
    return geometry;
}

// Maps the box onto [0, width] × [0, height] points, turned clockwise as a viewer shows it.
Matrix placement(const PageBox& box, int rotation, double k) {
    // With entries a b c d e f, a point maps to (a*x + c*y + e, b*x + d*y + f). For 90 degrees,
    // box [0 0 100 200] and k = 1 this gives 0 -1 1 0 0 100: the lower-left corner (0, 0) lands at
    // (0, 100), the top left of a 200 x 100 sheet.
    switch (rotation) {
        case 90:
            return {0, -k, k, 0, -k * box.y0, k * box.x1};
        case 180:
            return {-k, 0, 0, -k, k * box.x1, k * box.y1};
        case 270:
            return {0, k, -k, 0, k * box.y1, -k * box.x0};
        default:
            return {k, 0, 0, k, -k * box.x0, -k * box.y0};
    }
}

// q and Q keep the matrix from outliving the drawing. The name after cm must match the key that
// rewrite_page puts in the page's XObject resources.
std::string drawing_of(const Matrix& matrix) {
    std::string text = "q";
    for (const double number : matrix)
        text += " " + fixed_10(number);
    return text + " cm /SizedOriginal Do Q";
}

PdfObject real_box(double x0, double y0, double x1, double y1) {
    return PdfObject::make_array({PdfObject::make_real(static_cast<float>(x0)),
                                  PdfObject::make_real(static_cast<float>(y0)),
                                  PdfObject::make_real(static_cast<float>(x1)),
                                  PdfObject::make_real(static_cast<float>(y1))});
}

Result<PdfObject> form_dictionary(const PdfObject& page, const PageBox& box) {
    PdfObject form = PdfObject::make_dictionary();
    form.set("Type", PdfObject::make_name("XObject"));
    form.set("Subtype", PdfObject::make_name("Form"));
    form.set("FormType", PdfObject::make_integer(1));
    // BBox stays in the source's own units because the matrix does the moving and scaling. A form
    // is clipped to its BBox, so content outside the visible box stays hidden.
    form.set("BBox", real_box(box.x0, box.y0, box.x1, box.y1));
    // The content refers to its fonts and images by name, so the form needs the resources the page
    // used, including those set higher in the page tree.
    const auto resources = TRY(inherited(page, "Resources"));
    form.set("Resources", resources ? *resources : PdfObject::make_dictionary());
    // The transparency group follows the content onto the form; rewrite_page removes it from the
    // page.
    if (const auto group = page.get("Group"))
        form.set("Group", group->copy());
    return form;
}

Result<std::string> page_content(const PdfObject& page) {
    std::string content;
    if (const auto contents = page.get("Contents")) {
        TRY(strict_content::append(*contents, content, 0));
    }
    // append limits the stream bytes but adds each line feed afterwards, so content that exactly
    // fills the limit ends one byte above it and is refused here.
    if (content.size() > strict_content::page_content_limit) {
        return fail("PDF page content exceeds the safe limit.");
    }
    return content;
}

void rewrite_page(PdfObject& page, double width_pt, double height_pt, const PdfObject& form,
                  const PdfObject& drawing) {
    // The old boxes are in the source's coordinates and would be wrong on the new sheet.
    for (const char* key : {"CropBox", "BleedBox", "TrimBox", "ArtBox", "Group"})
        page.remove(key);
    page.set("MediaBox", real_box(0, 0, width_pt, height_pt));
    // Setting CropBox and Rotate on the page itself, even to plain values, overrides any inherited
    // from the page tree, which would otherwise crop or turn the new sheet.
    page.set("CropBox", real_box(0, 0, width_pt, height_pt));
    page.set("Rotate", PdfObject::make_integer(0));
    page.set("UserUnit", PdfObject::make_integer(1));
    PdfObject forms = PdfObject::make_dictionary();
    forms.set("SizedOriginal", form);
    PdfObject resources = PdfObject::make_dictionary();
    resources.set("XObject", forms);
    page.set("Resources", resources);
    page.set("Contents", drawing);
}

Status size_page(platform::PdfObjectModel& document, PdfObject& page, const Target& target) {
    if (page.type() != PdfType::dictionary)
        return wrong_type("Dictionary", page);
    TRY(refuse_annotations(page));
    const PageGeometry geometry = TRY(page_geometry(page));
    const PageBox& box = geometry.box;
    // A quarter turn swaps the sides, so fitting uses the page as the reader sees it, not as its
    // box is stored.
    const bool quarter_turn = geometry.rotation == 90 || geometry.rotation == 270;
    const double shown_width = quarter_turn ? box.y1 - box.y0 : box.x1 - box.x0;
    const double shown_height = quarter_turn ? box.x1 - box.x0 : box.y1 - box.y0;
    const double unit = geometry.user_unit;
    const SheetSize sheet =
        TRY(sheet_size(shown_width * unit * 25.4 / 72, shown_height * unit * 25.4 / 72,
                       target.width_mm, target.height_mm));
    const double width_pt = points(sheet.width_mm);
    const double height_pt = points(sheet.height_mm);
    // Box units to new points, with the user unit folded in because the rewritten page has a
    // UserUnit of 1. A 72 x 36 box with unit 2 measures 50.8 x 25.4 mm; at a target width of 101.6
    // mm the sheet is 288 points wide and k = 4. One k serves both axes because sheet_size keeps
    // the proportions.
    const double k = width_pt / shown_width;

    const PdfObject form_entries = TRY(form_dictionary(page, box));
    const std::string content = TRY(page_content(page));
    const PdfObject form = TRY(document.add_stream(form_entries, content, true));
    const PdfObject drawing = TRY(document.add_stream(
        PdfObject::make_dictionary(), drawing_of(placement(box, geometry.rotation, k)), false));
    rewrite_page(page, width_pt, height_pt, form, drawing);
    return {};
}

}  // namespace

Result<std::vector<std::uint8_t>> vector_pdf(const std::filesystem::path& source,
                                             const Target& target) {
    CheckedPdf pdf = TRY(checked_pdf(source));
    // Pages are changed one after another in the open document; the first failure ends the call
    // with no bytes returned.
    for (PdfObject& page : pdf.pages)
        TRY(size_page(pdf.document, page, target));
    auto bytes = TRY(pdf.document.write());
    if (bytes.size() > largest_output_bytes)
        return fail("The sized PDF exceeds the safe limit.");
    return bytes;
}

}  // namespace windows_print::source_sizing
