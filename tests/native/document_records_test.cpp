/*
 * Pins the JSON form of the records exchanged with the native print component: documents, artwork
 * previews and printers. The tests compare exact text, so key order, number format and the way
 * absent values are written are all part of the contract. Reading is more lenient than writing in
 * some ways, such as absent optionals and unknown keys, and the tables of refused texts mark where
 * that leniency ends. The helpers at the top supply one sample as text and one as a filled record.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/tree.hpp"
#include "native/records/artwork_preview.hpp"
#include "native/records/document_info.hpp"
#include "native/records/printer.hpp"

namespace {

using native::ArtworkPreview;
using native::DocumentInfo;
using native::PageInfo;
using native::Printer;

const std::string warning(native::measuring_warning);

// Whole numbers are spelled with ".0", as the writer spells them. With "210" instead, the text
// written back would no longer match this one.
const std::string page_text =
    R"({"widthMm":210.0,"heightMm":297.0,"scaledWidthMm":105.0,"scaledHeightMm":148.5})";

// Builds a document with its required keys only. The extra text goes in just before the closing
// brace, so it has to bring its own leading comma.
std::string document_text(const std::string& extra = "") {
    return R"({"format":"PDF","pageCount":1,"pages":[)" + page_text + R"(],"warnings":[")" +
           warning + R"("],"requiresClipping":false)" + extra + "}";
}

// Fills in every optional field, so that a round trip would show one being lost. The two
// resolutions differ, 300 and 150, which would reveal them being swapped.
DocumentInfo png_document() {
    DocumentInfo document;
    document.format = "PNG";
    document.page_count = 1;
    document.pages = {{100, 50, 100, 50}};
    document.dpi_x = 300;
    document.dpi_y = 150;
    document.warnings = {warning};
    document.fits = true;
    document.requires_clipping = true;
    document.source_color_profile = std::string(native::source_profile_png);
    document.color_management = std::string(native::color_management_printer);
    return document;
}

TEST(DocumentInfoJson, AbsentOptionalsReadAsNoneAndAreWrittenAsNull) {
    const auto document = json::from_text<DocumentInfo>(document_text());
    ASSERT_TRUE(document.ok()) << document.error();
    EXPECT_FALSE(document->dpi_x);
    EXPECT_FALSE(document->dpi_y);
    EXPECT_FALSE(document->fits);
    EXPECT_FALSE(document->source_color_profile);
    EXPECT_FALSE(document->color_management);
    // Absent optionals are not left out on writing: each appears as null at its declared place, so
    // dpiX and dpiY stand between pages and warnings and not at the end.
    EXPECT_EQ(
        json::to_compact(*document),
        R"({"format":"PDF","pageCount":1,"pages":[)" + page_text +
            R"(],"dpiX":null,"dpiY":null,"warnings":[")" + warning +
            R"("],"fits":null,"requiresClipping":false,"sourceColorProfile":null,"colorManagement":null})");
}

TEST(DocumentInfoJson, EveryFieldRoundTripsInDeclarationOrder) {
    const DocumentInfo document = png_document();
    const std::string text = json::to_compact(document);
    EXPECT_EQ(
        text,
        R"({"format":"PNG","pageCount":1,"pages":[{"widthMm":100.0,"heightMm":50.0,"scaledWidthMm":100.0,"scaledHeightMm":50.0}],"dpiX":300.0,"dpiY":150.0,"warnings":[")" +
            warning +
            R"("],"fits":true,"requiresClipping":true,"sourceColorProfile":"Windows Imaging interprets embedded image profile; sRGB if absent","colorManagement":"Windows printer/driver color handling"})");
    // The value read back is written again and compared as text, which checks all fields without
    // needing a comparison of the records themselves.
    const auto back = json::from_text<DocumentInfo>(text);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(json::to_compact(*back), text);
    // The tree is a second route to and from JSON and has to give the same result as the text.
    const auto from_tree = json::from_tree<DocumentInfo>(json::to_tree(document));
    ASSERT_TRUE(from_tree.ok()) << from_tree.error();
    EXPECT_EQ(json::to_compact(*from_tree), text);
}

TEST(DocumentInfoJson, UnknownKeysAreDropped) {
    // The unknown value is itself an object with an array inside, so the reader has to skip a
    // nested value whole.
    const auto document = json::from_text<DocumentInfo>(document_text(R"(,"spare":{"a":[1,2]})"));
    ASSERT_TRUE(document.ok()) << document.error();
    EXPECT_EQ(json::to_compact(*document).find("spare"), std::string::npos);
}

TEST(DocumentInfoJson, RefusedTexts) {
    struct Case {
        const char* name;
        std::string text;
    };
    // Shared pieces that are valid by themselves. Each text below combines them and then leaves
    // out or spoils one thing, so a refusal can be traced to that one thing.
    const std::string pages = R"("pages":[)" + page_text + "]";
    const std::string warnings = R"("warnings":[])";
    // All five required keys are needed, even warnings, which may be empty but not absent. The
    // page count must be a whole number, not negative and not text. A repeated key is refused
    // instead of letting the last one win. Absent optionals are fine, but one of the wrong type,
    // such as "fits" as text, is not.
    const Case cases[] = {
        {"no warnings",
         R"({"format":"PDF","pageCount":1,)" + pages + R"(,"requiresClipping":false})"},
        {"no format",
         R"({"pageCount":1,)" + pages + "," + warnings + R"(,"requiresClipping":false})"},
        {"no pageCount",
         R"({"format":"PDF",)" + pages + "," + warnings + R"(,"requiresClipping":false})"},
        {"no pages",
         R"({"format":"PDF","pageCount":1,)" + warnings + R"(,"requiresClipping":false})"},
        {"no requiresClipping", R"({"format":"PDF","pageCount":1,)" + pages + "," + warnings + "}"},
        {"pageCount 1.5", R"({"format":"PDF","pageCount":1.5,)" + pages + "," + warnings +
                              R"(,"requiresClipping":false})"},
        {"pageCount -1", R"({"format":"PDF","pageCount":-1,)" + pages + "," + warnings +
                             R"(,"requiresClipping":false})"},
        {"pageCount as text", R"({"format":"PDF","pageCount":"1",)" + pages + "," + warnings +
                                  R"(,"requiresClipping":false})"},
        {"a key twice", document_text(R"(,"format":"PNG")")},
        {"null page number",
         R"({"format":"PDF","pageCount":1,"pages":[{"widthMm":null,"heightMm":1,"scaledWidthMm":1,"scaledHeightMm":1}],)" +
             warnings + R"(,"requiresClipping":false})"},
        {"page without a key",
         R"({"format":"PDF","pageCount":1,"pages":[{"widthMm":1,"heightMm":1,"scaledWidthMm":1}],)" +
             warnings + R"(,"requiresClipping":false})"},
        {"fits as text", document_text(R"(,"fits":"yes")")},
        {"not an object", "42"},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(json::from_text<DocumentInfo>(c.text).ok()) << c.name;
}

// JSON has no NaN or infinity, so both are written as null. For a page size the loss shows on
// reading, because a page number may not be null: a damaged measurement therefore cannot come back
// as a usable document.
TEST(DocumentInfoJson, NonFiniteNumbersAreWrittenAsNullAndRefusedOnReading) {
    DocumentInfo document = png_document();
    document.pages[0].scaled_width_mm = std::numeric_limits<double>::quiet_NaN();
    document.dpi_x = std::numeric_limits<double>::infinity();
    const std::string text = json::to_compact(document);
    EXPECT_NE(text.find(R"("scaledWidthMm":null)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("dpiX":null)"), std::string::npos) << text;
    EXPECT_FALSE(json::from_text<DocumentInfo>(text).ok());
}

TEST(ArtworkPreviewJson, PngBytesAreAnArrayOfIntegers) {
    ArtworkPreview preview;
    // Includes 0 and 255, the two ends of what a byte can hold. Each byte is written as a plain
    // number, without quotes or any text encoding.
    preview.png = {137, 80, 78, 71, 13, 10, 26, 10, 0, 255};
    preview.document = png_document();
    const std::string text = json::to_compact(preview);
    // Compares just the start of the text: the byte array comes first and the document follows.
    // The rest of the document is compared separately below.
    EXPECT_TRUE(
        text.starts_with(R"({"png":[137,80,78,71,13,10,26,10,0,255],"document":{"format":"PNG",)"))
        << text;
    const auto back = json::from_text<ArtworkPreview>(text);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->png, preview.png);
    EXPECT_EQ(json::to_compact(back->document), json::to_compact(preview.document));
}

TEST(ArtworkPreviewJson, RefusedTexts) {
    const std::string document = json::to_compact(png_document());
    // A byte has to be an integer from 0 to 255: 256 and -1 fall just outside, and 1.0 is refused
    // for its form although its value would fit. Text in place of the array is refused too. Both
    // keys are required, and the document may not be null.
    const std::string cases[] = {
        R"({"png":[137,256],"document":)" + document + "}",
        R"({"png":[-1],"document":)" + document + "}",
        R"({"png":[1.0],"document":)" + document + "}",
        R"({"png":"iVBOR","document":)" + document + "}",
        R"({"png":[1]})",
        R"({"document":)" + document + "}",
        R"({"png":[1],"document":null})",
    };
    for (const std::string& text : cases)
        EXPECT_FALSE(json::from_text<ArtworkPreview>(text).ok()) << text;
}

// An empty list is written as an empty array, both for the printers themselves and for the reasons
// of a printer that has none; neither becomes null or goes missing.
TEST(PrinterJson, ListsAreCompactArrays) {
    EXPECT_EQ(json::to_compact(std::vector<Printer>{}), "[]");
    const std::vector<Printer> printers{
        {"win-1", "Office", "stopped", {"Printer offline", "Queue paused"}},
        {"win-2", "Lab", "idle", {}},
    };
    EXPECT_EQ(
        json::to_compact(printers),
        R"([{"id":"win-1","name":"Office","state":"stopped","reasons":["Printer offline","Queue paused"]},)"
        R"({"id":"win-2","name":"Lab","state":"idle","reasons":[]}])");
}

}  // namespace
