// The events API's records read from the service's JSON, and the checks every caller applies.
#include "events_api/records.hpp"

#include <gtest/gtest.h>

#include "json/record.hpp"

namespace {

using events_api::ApiEvent;
using events_api::ApiSheet;
using events_api::Page;

// Builds a page whose three numbers are independent, so a case can make them contradict each
// other. With two entries, data holds e0 and e1; the comma goes before each entry but the first.
std::string page_text(int page, int total, int entries) {
    std::string data;
    for (int i = 0; i < entries; ++i)
        data +=
            std::string(i ? "," : "") + R"({"uuid":"e)" + std::to_string(i) + R"(","name":"n"})";
    return R"({"page":)" + std::to_string(page) + R"(,"totalPages":)" + std::to_string(total) +
           R"(,"data":[)" + data + "]}";
}

TEST(EventsPage, TheEchoAndTheBoundsAreChecked) {
    const std::string refused = "Unexpected CORVANTA pagination. Watching stopped safely.";
    // The limits are inclusive: 1000 pages and 100 entries pass, 1001 and 101 do not. Zero total
    // pages is a valid answer for page 1 when nothing is listed, and a page 2 that answers a
    // request for page 1 is refused.
    const std::vector<std::tuple<std::string, std::uint32_t, std::optional<std::string>>> cases{
        {page_text(1, 3, 2), 1, std::nullopt}, {page_text(1000, 1000, 100), 1000, std::nullopt},
        {page_text(1, 0, 0), 1, std::nullopt}, {page_text(2, 3, 1), 1, refused},
        {page_text(1, 1001, 1), 1, refused},   {page_text(1, 1, 101), 1, refused},
    };
    for (const auto& [text, asked, error] : cases) {
        auto page = json::from_text<Page<ApiEvent>>(text);
        // Each text decodes, even those refused afterwards: the bounds belong to check(), not to
        // the decoder, so a caller that leaves check() out would accept them.
        ASSERT_TRUE(page) << page.error();
        const Status checked = page->check(asked);
        EXPECT_EQ(checked ? std::nullopt : std::optional<std::string>(checked.error()), error)
            << text;
    }
}

TEST(EventsRecords, OptionalFieldsAndRefusedBodies) {
    // A null date reads as absent, and the unknown member x is ignored.
    auto event = json::from_text<ApiEvent>(R"({"uuid":"u","name":"N","startDate":null,"x":1})");
    ASSERT_TRUE(event) << event.error();
    EXPECT_EQ(event->start_date, std::nullopt);
    auto sheet = json::from_text<ApiSheet>(
        R"({"id":42,"name":"s","amount":2,"createdAt":"2026-01-01T00:00:00Z","contentType":"image/png"})");
    ASSERT_TRUE(sheet) << sheet.error();
    // A missing isPrinted reads as false, while the missing address and name below stay empty
    // optionals.
    EXPECT_FALSE(sheet->is_printed);
    EXPECT_EQ(sheet->file_url, std::nullopt);
    EXPECT_EQ(sheet->file_name, std::nullopt);
    // In order: a repeated key, a missing id, a negative id, an amount of 2^32, which is one more
    // than 32 bits hold, and a string where a boolean belongs.
    const std::vector<std::string> refused{
        R"({"id":1,"id":2,"name":"s","amount":1,"createdAt":"c"})",
        R"({"name":"s","amount":1,"createdAt":"c"})",
        R"({"id":-1,"name":"s","amount":1,"createdAt":"c"})",
        R"({"id":1,"name":"s","amount":4294967296,"createdAt":"c"})",
        R"({"id":1,"name":"s","amount":1,"createdAt":"c","isPrinted":"no"})",
    };
    for (const std::string& text : refused)
        EXPECT_FALSE(json::from_text<ApiSheet>(text)) << text;
    // A page without data is an error and is not read as an empty page.
    EXPECT_FALSE(json::from_text<Page<ApiEvent>>(R"({"page":1,"totalPages":1})"));
}

TEST(EventsFiles, TheSignatureMustMatchTheLowerCaseExtension) {
    const std::string png("\x89PNG\r\n\x1A\n", 8);
    // Name and content must both fit. The bare "%PDF" is too short, a PNG signature one byte short
    // fails, and ".pd" is shorter than the extension it would need. A jpg is refused even with the
    // opening bytes of a JPEG, since only pdf and png are known.
    const std::vector<std::tuple<std::string, std::string, bool>> cases{
        {"doc.pdf", "%PDF-1.7\n", true}, {"doc.pdf", "%PDF", false},
        {"doc.PDF", "%PDF-1.7", false},  {"image.png", png, true},
        {"image.PNG", png, false},       {"image.png", png.substr(0, 7), false},
        {".pd", "%PDF-1.7", false},      {"doc.jpg", "\xFF\xD8\xFF", false},
        {"doc.png", "%PDF-1.7", false},
    };
    for (const auto& [name, bytes, valid] : cases)
        EXPECT_EQ(events_api::valid_file(name, bytes), valid) << name;
}

TEST(EventsPrintIds, OnlyAPositiveUnsigned64BitDecimal) {
    // 18446744073709551615 is 2^64 - 1, the largest id. One more is refused and does not wrap
    // around to 0, which would be a different number. A leading plus is allowed, but not on its
    // own.
    const std::vector<std::pair<std::string, std::optional<std::uint64_t>>> cases{
        {"12", 12},
        {"+7", 7},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", std::nullopt},
        {"0", std::nullopt},
        {"-5", std::nullopt},
        {"12a", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
    };
    for (const auto& [text, id] : cases) {
        auto read = events_api::print_id(text);
        EXPECT_EQ(read ? std::optional<std::uint64_t>(*read) : std::nullopt, id) << text;
        // Overflow, empty text and stray letters all get the same message, so callers cannot tell
        // them apart by it.
        if (!read) {
            EXPECT_EQ(read.error(), "Invalid sheet ID.");
        }
    }
}

TEST(EventsSource, TheStringAndTheTaggedForm) {
    // The tagged form is an object with exactly one key whose value is null. Another value or a
    // second key is refused, and names are compared with their case.
    const std::vector<std::pair<std::string, std::optional<events_api::Source>>> cases{
        {R"("corvanta")", events_api::Source::Corvanta},
        {R"("emulator")", events_api::Source::Emulator},
        {R"({"emulator":null})", events_api::Source::Emulator},
        {R"("Corvanta")", std::nullopt},
        {R"({"emulator":1})", std::nullopt},
        {R"({"emulator":null,"corvanta":null})", std::nullopt},
        {"1", std::nullopt},
    };
    for (const auto& [text, source] : cases) {
        auto read = json::from_text<events_api::Source>(text);
        EXPECT_EQ(read ? std::optional<events_api::Source>(*read) : std::nullopt, source) << text;
    }
    // The quoted word is ten characters long, so column 10 is its closing quote: the position
    // tells where the value ended, not where it began.
    EXPECT_EQ(json::from_text<events_api::Source>(R"("Corvanta")").error(),
              "unknown variant `Corvanta`, expected `corvanta` or `emulator` at line 1 column 10");
    // Both forms are read, but only the plain string is written.
    EXPECT_EQ(json::to_compact(events_api::Source::Emulator), R"("emulator")");
}

}  // namespace

namespace {

TEST(EventsSheetMetadata, APrintBecomesAServerManagedSheetOrSaysWhyNot) {
    const std::string count = "Invalid CORVANTA sheet or copy count.";
    const std::string kind = "Only ready PDF and PNG sheets are supported.";
    const std::string mismatch = "CORVANTA sheet file type does not match its name.";
    const std::string invalid = "Invalid ready sheet metadata.";
    // Supplies the members that are valid in nearly every case. The refused row with an empty
    // createdAt is written out in full because this helper would fill that field in.
    const auto print = [](std::string members) {
        return R"({"name":"n","createdAt":"2026-01-01T00:00:00Z",)" + members + "}";
    };
    // Each row breaks one rule. Copies of 0 and of 100 are refused, and an empty createdAt shares
    // the count message. "report.PDF" does not fail as a mismatch but as invalid metadata, so the
    // comparison with the content type accepts its upper case and a later rule does not. "a/b.png"
    // fits its type but holds a slash, and "png" has no dot and so no extension.
    const std::vector<std::pair<std::string, std::string>> refused{
        {print(R"("id":0,"amount":1,"contentType":"application/pdf")"), count},
        {print(R"("id":1,"amount":0,"contentType":"application/pdf")"), count},
        {print(R"("id":1,"amount":100,"contentType":"application/pdf")"), count},
        {R"({"id":1,"name":"n","amount":1,"createdAt":"","contentType":"application/pdf"})", count},
        {print(R"("id":1,"amount":1)"), kind},
        {print(R"("id":1,"amount":1,"contentType":"image/jpeg")"), kind},
        {print(R"("id":1,"amount":1,"contentType":"application/PDF")"), kind},
        {print(R"("id":1,"amount":1,"contentType":"application/pdf","fileName":"photo.png")"),
         mismatch},
        {print(R"("id":1,"amount":1,"contentType":"application/pdf","fileName":"report.PDF")"),
         invalid},
        {print(R"("id":1,"amount":1,"contentType":"image/png","fileName":"a/b.png")"), invalid},
        {print(R"("id":1,"amount":1,"contentType":"image/png","fileName":"png")"), mismatch},
    };
    for (const auto& [text, error] : refused) {
        auto sheet = json::from_text<ApiSheet>(text);
        // The record itself must decode, so that the refusal tested is the one metadata() makes.
        ASSERT_TRUE(sheet) << sheet.error();
        auto made = sheet->metadata();
        ASSERT_FALSE(made) << text;
        EXPECT_EQ(made.error(), error) << text;
    }

    // Without a file name, one is made from the id and the content type: 42 and image/png give
    // sheet-42.png. The numeric id turns into a string, and the amount of 3 becomes the copies.
    auto unnamed = json::from_text<ApiSheet>(
        print(R"("id":42,"amount":3,"contentType":"image/png","fileUrl":null)"));
    ASSERT_TRUE(unnamed);
    auto sheet = unnamed->metadata();
    ASSERT_TRUE(sheet) << sheet.error();
    EXPECT_EQ(
        json::to_compact(*sheet),
        R"({"id":"42","fileName":"sheet-42.png","sha256":"","bytes":0,"copies":3,"createdAt":"2026-01-01T00:00:00Z","serverManaged":true})");
}

}  // namespace
