// Device identities: of the test printers through CUPS, and of spooler facts a double gives.
#include <gtest/gtest.h>

#include <string>

#include "rig/test_printers.hpp"
#include "support/test_spooler.hpp"
#include "windows_print/printers.hpp"

namespace {

// One text covers several causes: a class, a comma in the port, and a port that is missing, blank
// or not valid UTF-8.
const std::string pooling =
    "Printer pooling or an unknown device port cannot be used in a printer group.";

class RigIdentity : public testing::Test {
  protected:
    // The spooler member is made while the fixture is constructed, before this call; the first
    // lookup comes after both.
    void SetUp() override { test_printers::rig(); }
    // Folds both outcomes into one string, so a single comparison checks either. The prefix keeps
    // an error from passing for an identity, which begins with "windows:".
    std::string identity_of(const std::string& name) {
        auto identity = windows_print::printer_identity(*spooler, name);
        return identity ? *identity : "failed: " + identity.error();
    }
    std::unique_ptr<platform::Spooler> spooler = platform::cups_spooler(nullptr);
};

// The two colons in a row enclose an empty server name, which is how the local server appears.
TEST_F(RigIdentity, IsTheQueuesDeviceUriOnTheLocalServer) {
    EXPECT_EQ(identity_of(test_printers::photo), "windows::" + test_printers::rig().photo_uri);
    EXPECT_EQ(identity_of(test_printers::office), "windows::" + test_printers::rig().office_uri);
    // Two queues on one device share its identity.
    EXPECT_EQ(identity_of(test_printers::paused), identity_of(test_printers::office));
}

// Equality shows that the credential makes no difference to the identity. The two searches are
// still needed: equality would also hold if both identities carried it.
TEST_F(RigIdentity, CarriesNoCredentialOfTheDeviceUri) {
    const auto identity = identity_of(test_printers::secured);
    EXPECT_EQ(identity, identity_of(test_printers::photo));
    EXPECT_EQ(identity.find("rig-user"), std::string::npos);
    EXPECT_EQ(identity.find("rig-secret"), std::string::npos);
}

// A CUPS class spreads jobs over its member queues, so it has no single device to identify.
TEST_F(RigIdentity, RefusesAClassAsAPool) {
    EXPECT_EQ(identity_of(test_printers::pool), "failed: " + pooling);
}

TEST_F(RigIdentity, FindsOnlyTheExactlySpelledName) {
    EXPECT_EQ(identity_of("PHOTO"), "failed: The printer is no longer installed.");
    EXPECT_EQ(identity_of("photo "), "failed: The printer is no longer installed.");
}

struct PortCase {
    // An absent value is kept apart from an empty one; both must give the same empty server part.
    std::optional<std::string> server;
    std::optional<std::string> port;
    std::string expected;
};

class SpoolerIdentity : public testing::TestWithParam<PortCase> {};

TEST_P(SpoolerIdentity, IsTrimmedLowerCasedServerAndPort) {
    fake::Spooler spooler;
    spooler.installed.push_back({.info = {.printer_name = "Printer",
                                          .server_name = GetParam().server,
                                          .port_name = GetParam().port}});
    const auto identity = windows_print::printer_identity(spooler, "Printer");
    EXPECT_EQ(identity ? *identity : identity.error(), GetParam().expected);
}

// Trimming takes tabs as well as spaces, so a port of two spaces counts as empty. Lower-casing
// covers all of Unicode, not just ASCII: U+0130 becomes two code points, i and U+0307. The byte FF
// cannot occur in UTF-8, so that port is refused.
INSTANTIATE_TEST_SUITE_P(
    Ports, SpoolerIdentity,
    testing::Values(PortCase{std::nullopt, " USB001 ", "windows::usb001"},
                    PortCase{"", "USB001", "windows::usb001"},
                    PortCase{" \\\\PrintServer\t", "IP_10.0.0.5",
                             "windows:\\\\printserver:ip_10.0.0.5"},
                    PortCase{"", "\u00c9TIQUETTE-\u0130", "windows::\u00e9tiquette-i\u0307"},
                    PortCase{"", "USB001,USB002", pooling}, PortCase{"", "", pooling},
                    PortCase{"", "  ", pooling}, PortCase{"", std::nullopt, pooling},
                    PortCase{"", std::string("\xff", 1), pooling}));

// Unlike the printer list, where size 0 means no printers, size 0 here is a failure: a printer
// that exists must have information. The upper bound is the same 16 MiB, and an oversized answer
// is refused with the same text as an empty one.
TEST(SpoolerIdentitySize, IsBoundedBeforeTheInformationIsRead) {
    struct Case {
        std::size_t size;
        bool read;
    };
    for (const auto [size, read] : {Case{0, false}, Case{1, true}, Case{16 * 1024 * 1024, true},
                                    Case{16 * 1024 * 1024 + 1, false}}) {
        fake::Spooler spooler;
        spooler.installed.push_back(
            {.info = {.printer_name = "P", .port_name = "USB001"}, .info_size = size});
        const auto identity = windows_print::printer_identity(spooler, "P");
        EXPECT_EQ(spooler.calls.info, read ? 1 : 0) << size;
        EXPECT_EQ(identity ? *identity : identity.error(),
                  read ? "windows::usb001" : "Printer device identity is unavailable.")
            << size;
    }
}

// The name is still installed in the double but opening it fails, so the spooler's text must come
// through and not the "no longer installed" one.
TEST(SpoolerIdentityOpen, PassesOnTheFailureOfAPrinterGoneSinceTheList) {
    fake::Spooler spooler;
    spooler.installed.push_back({.info = {.printer_name = "P", .port_name = "USB001"}});
    spooler.open_failure = "The printer name is invalid. (0x00000709)";
    const auto identity = windows_print::printer_identity(spooler, "P");
    EXPECT_EQ(identity ? *identity : identity.error(), "The printer name is invalid. (0x00000709)");
}

}  // namespace
