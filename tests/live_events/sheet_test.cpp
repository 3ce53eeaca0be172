// The ready-sheet check, the item key and the byte check.
#include "live_events/records/sheet.hpp"

#include <gtest/gtest.h>

#include "platform/crypto_sha256.hpp"

namespace {

using live_events::Sheet;

// The digest belongs to the seven bytes of "content", the same content local_sheet() counts in its
// bytes field, so that sheet also passes verified_bytes.
const std::string kDigest = platform::sha256_hex(std::string_view("content"));

// A sheet that is not server managed: it carries a real digest and byte count and no createdAt.
// The values stand in field order: id, file name, digest, bytes, copies, createdAt, server
// managed.
Sheet local_sheet() {
    return Sheet{"s-1", "a.pdf", kDigest, 7, 1, std::nullopt, false};
}

// The server-managed form may have an empty digest and 0 bytes, which a local sheet may not, but
// it needs a createdAt and an id that reads as a positive number.
Sheet server_sheet() {
    return Sheet{"42", "a.png", "", 0, 2, "2026-01-01T00:00:00Z", true};
}

TEST(ReadySheet, TheRulesInTheirOrder) {
    const std::string bad_id = "Invalid preset identifier.";
    const std::string bad = "Invalid ready sheet metadata.";
    // Takes the sheet by value, so each row changes one field of its own copy and its expected
    // text can come from that field alone.
    const auto with = [](Sheet sheet, auto change) {
        change(sheet);
        return sheet;
    };
    // The limits are tested from both sides: 196 + 4 = 200 bytes of file name pass and 197 + 4 =
    // 201 do not. 18446744073709551616 is 2^64, one more than a 64-bit id can hold. "x1" is a
    // well-formed identifier but no number, so it gets the metadata text and not the identifier
    // text.
    const std::vector<std::tuple<std::string, Sheet, std::optional<std::string>>> cases{
        {"local", local_sheet(), std::nullopt},
        {"server", server_sheet(), std::nullopt},
        {"id of 101", with(server_sheet(), [](Sheet& s) { s.id = std::string(101, '1'); }), bad_id},
        {"id with a dot", with(local_sheet(), [](Sheet& s) { s.id = "a.b"; }), bad_id},
        {"server id 0", with(server_sheet(), [](Sheet& s) { s.id = "0"; }), bad},
        {"server id -5", with(server_sheet(), [](Sheet& s) { s.id = "-5"; }), bad},
        {"server id over u64",
         with(server_sheet(), [](Sheet& s) { s.id = "18446744073709551616"; }), bad},
        {"server id 007", with(server_sheet(), [](Sheet& s) { s.id = "007"; }), std::nullopt},
        {"server id x1", with(server_sheet(), [](Sheet& s) { s.id = "x1"; }), bad},
        {"no createdAt", with(server_sheet(), [](Sheet& s) { s.created_at.reset(); }), bad},
        {"empty createdAt", with(server_sheet(), [](Sheet& s) { s.created_at = ""; }), bad},
        {"bytes 0", with(local_sheet(), [](Sheet& s) { s.bytes = 0; }), bad},
        {"bytes 40 MiB", with(local_sheet(), [](Sheet& s) { s.bytes = 41943040; }), std::nullopt},
        {"bytes 40 MiB + 1", with(local_sheet(), [](Sheet& s) { s.bytes = 41943041; }), bad},
        {"uppercase digest",
         with(local_sheet(),
              [](Sheet& s) {
                  // The letters a to f change and the digits stay, so length and hex value are
                  // still right and the case alone causes the refusal.
                  for (char& c : s.sha256)
                      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
              }),
         bad},
        {"63 digits", with(local_sheet(), [](Sheet& s) { s.sha256.pop_back(); }), bad},
        {"copies 0", with(local_sheet(), [](Sheet& s) { s.copies = 0; }), bad},
        {"copies 99", with(local_sheet(), [](Sheet& s) { s.copies = 99; }), std::nullopt},
        {"copies 100", with(local_sheet(), [](Sheet& s) { s.copies = 100; }), bad},
        {"sheet.PDF", with(local_sheet(), [](Sheet& s) { s.file_name = "sheet.PDF"; }), bad},
        {"sheet.pdf.exe", with(local_sheet(), [](Sheet& s) { s.file_name = "sheet.pdf.exe"; }),
         bad},
        {"pdf/a.pdf", with(local_sheet(), [](Sheet& s) { s.file_name = "pdf/a.pdf"; }), bad},
        {"back\\slash.pdf", with(local_sheet(), [](Sheet& s) { s.file_name = "b\\a.pdf"; }), bad},
        {"201 bytes",
         with(local_sheet(), [](Sheet& s) { s.file_name = std::string(197, 'a') + ".pdf"; }), bad},
        {"200 bytes",
         with(local_sheet(), [](Sheet& s) { s.file_name = std::string(196, 'a') + ".pdf"; }),
         std::nullopt},
        {"a.b.png", with(local_sheet(), [](Sheet& s) { s.file_name = "a.b.png"; }), std::nullopt},
        {"pdf", with(local_sheet(), [](Sheet& s) { s.file_name = "pdf"; }), std::nullopt},
    };
    for (const auto& [what, sheet, text] : cases) {
        const Status checked = live_events::validate(sheet);
        // An accepted sheet maps to nullopt, so one comparison catches a wrong text, an unexpected
        // refusal and an unexpected pass.
        EXPECT_EQ(checked ? std::nullopt : std::optional<std::string>(checked.error()), text)
            << what;
    }
}

TEST(ReadySheet, ReadsWithDefaultsAndWritesEveryKey) {
    // Reading does not validate: this local sheet with 0 bytes parses, although validate() would
    // refuse it.
    auto sheet = json::from_text<Sheet>(R"({"id":"s","fileName":"a.pdf","sha256":"","bytes":0})");
    ASSERT_TRUE(sheet) << sheet.error();
    EXPECT_EQ(sheet->copies, 1u);
    EXPECT_FALSE(sheet->server_managed);
    EXPECT_EQ(
        json::to_compact(*sheet),
        R"({"id":"s","fileName":"a.pdf","sha256":"","bytes":0,"copies":1,"createdAt":null,"serverManaged":false})");
}

TEST(SheetKeys, EventAndSheetAreSeparatedByAZeroByte) {
    // An octal escape takes at most three digits, so "\0001" is a zero byte followed by '1'. The
    // length 5 is given because a view made from the bare pointer would end at the zero.
    EXPECT_EQ(live_events::key("abc", "1"), platform::sha256_hex(std::string_view("abc\0001", 5)));
    EXPECT_NE(live_events::key("e1", "1"), live_events::key("e2", "1"));
    EXPECT_NE(live_events::key("a", "b"), live_events::key("b", "a"));
    EXPECT_EQ(live_events::key("a", "b").size(), 64u);
}

TEST(SheetBytes, LengthAndLowercaseDigestMustBoth) {
    EXPECT_TRUE(live_events::verified_bytes(local_sheet(), "content"));
    EXPECT_FALSE(live_events::verified_bytes(local_sheet(), "content!"));
    Sheet upper = local_sheet();
    for (char& c : upper.sha256)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Content and length still match here; the digest is compared as text, so uppercase fails.
    EXPECT_FALSE(live_events::verified_bytes(upper, "content"));
}

}  // namespace
