// Loading a saved ticket for the test printer "photo": every check in its order, with its text.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "platform/crypto_base64.hpp"
#include "platform/crypto_sha256.hpp"
#include "platform/cups_devmode.hpp"
#include "platform/cups_spooler.hpp"
#include "rig/test_printers.hpp"
#include "support/temp_folder.hpp"
#include "windows_print/tickets.hpp"

namespace {

using testing_support::TempFolder;

// Given when the text cannot be read as a ticket at all: broken JSON, an empty file, a missing
// version, a version written 1.0, or a key that appears twice.
const std::string not_a_ticket =
    "This snapshot is not a Windows driver ticket. Save Printer settings again.";
// For a file that does read as a ticket but has another version, printer or driver. A ticket of
// version 2 therefore ends here and not with the text above.
const std::string foreign =
    "The saved settings belong to a different printer or driver. Save Printer settings again.";
// The devmode text decodes, but sha256 is not the digest of the decoded bytes.
const std::string damaged = "The saved printer settings are damaged.";
const std::string driver_changed =
    "The printer driver version changed. Open Printer settings and save a new compatible preset "
    "before output.";

using Bytes = std::vector<std::uint8_t>;

// A ticket for these bytes whose digest agrees with them.
std::string ticket_of(const Bytes& bytes, const std::string& printer = "photo",
                      const std::string& driver = "Corvanta Test Photo 600") {
    // make_ticket computes the digest from the bytes it is given, so changed bytes passed through
    // here get past the digest check and reach the checks of the DEVMODE itself.
    return json::to_compact(windows_print::make_ticket(printer, driver, bytes));
}

// Works on its own copy, so the caller's defaults stay as the driver gave them. The offset counts
// bytes.
Bytes with_u16(Bytes bytes, std::size_t offset, std::uint16_t value) {
    platform::devmode::write_u16(bytes, offset, value);
    return bytes;
}

struct Case {
    std::string name;
    // A function and not a finished text, because the driver's defaults and the valid ticket exist
    // only once SetUp has opened the printer, long after the table of cases is built.
    std::function<std::string(const Bytes& defaults, const std::string& valid)> file;
    std::string expected;  // empty: the saved bytes load
};

// Gives each test its own folder and an open printer. Members are destroyed in reverse order, so
// the handle goes before the spooler it was opened from, and the folder goes last.
class TicketLoader : public testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        test_printers::rig();
        request.printer_name = test_printers::photo;
        request.snapshot_path = (folder.path() / "snapshot-1.plist").string();
        handle = windows_print::open(*spooler, test_printers::photo).take();
        defaults = windows_print::default_mode(*handle).take();
    }
    // The unnamed stream closes at the end of the statement, so the whole text is on disk before
    // the loader reads it. An existing file is overwritten.
    void write(const std::string& text) { std::ofstream(request.snapshot_path) << text; }

    TempFolder folder;
    // No dialog is passed, since nothing here opens the printer's settings.
    std::unique_ptr<platform::Spooler> spooler = platform::cups_spooler(nullptr);
    native::HelperRequest request;
    std::optional<windows_print::Handle> handle;
    Bytes defaults;
};

TEST_P(TicketLoader, ChecksInOrder) {
    write(GetParam().file(defaults, ticket_of(defaults)));
    // A file that exists gets the same verdict either way: with required false, a bad ticket is
    // still an error and does not turn into the defaults.
    for (const bool required : {true, false}) {
        const auto loaded = windows_print::ticket(request, *handle, required);
        if (GetParam().expected.empty()) {
            ASSERT_TRUE(loaded) << loaded.error();
            EXPECT_EQ(*loaded, defaults);
        } else {
            ASSERT_FALSE(loaded);
            EXPECT_EQ(loaded.error(), GetParam().expected);
        }
    }
}

// Changes the first match only. The piece must occur: otherwise find gives npos and replace throws
// out_of_range, so a changed ticket format cannot leave a case running on an unchanged text.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), ::toupper);
    return text;
}

// Five characters, which is no multiple of four, ending in a stray pad. The expected text is taken
// from the decoder itself, as the loader passes that error on unchanged.
const std::string bad_base64 = "QUJD=";

// The rows go from the JSON shape to version, printer and driver, then base64, digest, DEVMODE
// dimensions and driver versions. A row for a later check keeps the earlier parts valid, so its
// text shows which check refused it.
INSTANTIATE_TEST_SUITE_P(
    Cases, TicketLoader,
    testing::Values(
        Case{"Valid", [](auto&, auto& valid) { return valid; }, ""},
        Case{"UnknownKeyIgnored",
             [](auto&, auto& valid) { return replaced(valid, "{", "{\"note\":[1,2],"); }, ""},
        Case{"NotJson", [](auto&, auto&) { return std::string("{"); }, not_a_ticket},
        Case{"Empty", [](auto&, auto&) { return std::string(); }, not_a_ticket},
        Case{"VersionMissing",
             [](auto&, auto& valid) { return replaced(valid, "\"version\":1,", ""); },
             not_a_ticket},
        Case{"VersionFraction",
             [](auto&, auto& valid) { return replaced(valid, "\"version\":1", "\"version\":1.0"); },
             not_a_ticket},
        Case{"KeyTwice",
             [](auto&, auto& valid) {
                 // Both entries hold the same value, so the repetition alone is the reason for the
                 // refusal.
                 return replaced(valid, "\"version\":1", "\"version\":1,\"version\":1");
             },
             not_a_ticket},
        Case{"VersionTwo",
             [](auto&, auto& valid) { return replaced(valid, "\"version\":1", "\"version\":2"); },
             foreign},
        Case{"PrinterInOtherCase",
             [](auto& defaults, auto&) { return ticket_of(defaults, "Photo"); }, foreign},
        Case{"OtherDriver",
             [](auto& defaults, auto&) {
                 return ticket_of(defaults, "photo", "Corvanta Test Photo 700");
             },
             foreign},
        Case{"BadBase64",
             [](auto& defaults, auto&) {
                 auto ticket =
                     windows_print::make_ticket("photo", "Corvanta Test Photo 600", defaults);
                 // Set after make_ticket, so sha256 still belongs to the real defaults; the
                 // decoding error has to come out before any digest is compared.
                 ticket.devmode = bad_base64;
                 return json::to_compact(ticket);
             },
             platform::base64_decode(bad_base64).error()},
        Case{"UpperCaseDigest",
             [](auto& defaults, auto&) {
                 auto ticket =
                     windows_print::make_ticket("photo", "Corvanta Test Photo 600", defaults);
                 // Still the same number in hexadecimal, but the digest is compared as text, in
                 // lower case.
                 ticket.sha256 = upper(ticket.sha256);
                 return json::to_compact(ticket);
             },
             damaged},
        Case{"OtherBytes",
             [](auto& defaults, auto&) {
                 auto ticket =
                     windows_print::make_ticket("photo", "Corvanta Test Photo 600", defaults);
                 // Copies becomes 3 while sha256 stays that of the defaults. The DEVMODE is well
                 // formed, so the digest is what gives the change away.
                 ticket.devmode =
                     platform::base64_encode(with_u16(defaults, platform::devmode::copies, 3));
                 return json::to_compact(ticket);
             },
             damaged},
        Case{"Short",
             [](auto& defaults, auto&) {
                 // One byte less than 220, the smallest length that the DEVMODE check accepts.
                 return ticket_of(Bytes(defaults.begin(), defaults.begin() + 219));
             },
             "The saved driver settings are incomplete."},
        Case{"WrongExtra",
             [](auto& defaults, auto&) {
                 // The length stays the same, so the base size plus 7 no longer adds up to it.
                 return ticket_of(with_u16(defaults, platform::devmode::driver_extra, 7));
             },
             "The saved driver ticket has invalid dimensions."},
        Case{"OtherDriverVersion",
             [](auto& defaults, auto&) {
                 const auto version =
                     platform::devmode::read_u16(defaults, platform::devmode::driver_version);
                 // Counting up from the driver's own version makes it differ whatever that is;
                 // 65535 would wrap to 0, which differs as well.
                 return ticket_of(with_u16(defaults, platform::devmode::driver_version,
                                           static_cast<std::uint16_t>(version + 1)));
             },
             driver_changed},
        Case{"OtherSpecVersion",
             [](auto& defaults, auto&) {
                 return ticket_of(with_u16(defaults, platform::devmode::spec_version, 0x0400));
             },
             driver_changed}),
    [](const auto& info) { return info.param.name; });

// A suite of its own, because TEST_F and TEST_P cannot share one. Its tests have no parameter and
// must not call GetParam.
class TicketFile : public TicketLoader {};

TEST_F(TicketFile, MissingGivesTheDefaultsOnlyWhenNoTicketIsRequired) {
    const auto required = windows_print::ticket(request, *handle, true);
    ASSERT_FALSE(required);
    EXPECT_EQ(required.error(), "Save Printer settings before output.");
    const auto optional = windows_print::ticket(request, *handle, false);
    ASSERT_TRUE(optional) << optional.error();
    EXPECT_EQ(*optional, defaults);
}

TEST_F(TicketFile, UnreadableGivesTheFileText) {
    // A directory can be opened for reading on Linux, but reading it fails. Only a missing file
    // falls back to the defaults, so this is an error even when no ticket is required.
    std::filesystem::create_directory(request.snapshot_path);
    const auto loaded = windows_print::ticket(request, *handle, false);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), "Is a directory (os error 21)");
}

// Pins the exact text, which the cases above rely on when they cut out or replace pieces such as
// "version":1.
TEST_F(TicketFile, IsCompactJsonWithItsKeysInOrder) {
    const auto text = ticket_of(defaults);
    EXPECT_EQ(text,
              "{\"version\":1,\"printer\":\"photo\",\"driver\":\"Corvanta Test Photo 600\","
              "\"devmode\":\"" +
                  platform::base64_encode(defaults) + "\",\"sha256\":\"" +
                  platform::sha256_hex(defaults) + "\"}");
}

}  // namespace
