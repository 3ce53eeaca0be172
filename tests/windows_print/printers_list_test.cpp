// The printer list of the test printers, through the CUPS spooler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/crypto_sha256.hpp"
#include "platform/cups_spooler.hpp"
#include "rig/test_printers.hpp"
#include "windows_print/printers.hpp"

namespace {

// The id is left out because the test derives it from the name.
struct Expected {
    std::string name;
    std::string state;
    std::vector<std::string> reasons;
};

class PrintersList : public testing::Test {
  protected:
    void SetUp() override { test_printers::own_rig(); }
    std::unique_ptr<platform::Spooler> spooler = platform::cups_spooler(nullptr);
};

// The pool is listed like any other queue, although asking for its device identity is refused.
TEST_F(PrintersList, ListsTheQueuesInTheSchedulersOrderWithStatesAndReasons) {
    const std::vector<Expected> expected = {
        {"office", "idle", {}},    {"paused", "stopped", {"Queue paused"}},
        {"photo", "idle", {}},     {"pool", "idle", {}},
        {"rejecting", "idle", {}}, {"secured", "idle", {}},
        {"twin", "idle", {}},
    };
    const auto printers = windows_print::printers(*spooler);
    ASSERT_TRUE(printers) << printers.error();
    // The loop indexes both lists with one counter, so a size mismatch has to stop the test here.
    ASSERT_EQ(printers->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& printer = (*printers)[i];
        EXPECT_EQ(printer.name, expected[i].name);
        EXPECT_EQ(printer.state, expected[i].state) << printer.name;
        EXPECT_EQ(printer.reasons, expected[i].reasons) << printer.name;
        EXPECT_EQ(printer.id, "win-" + platform::sha256_hex(expected[i].name));
    }
}

// Fixed digests pin the id independently of sha256_hex, which the list test uses for its own
// expectation. The digest of the empty text is the id that printers without a usable name get.
// Unlike a device identity, the name is neither trimmed nor lower-cased before it is hashed, so
// "office " and "Office" are printers of their own.
TEST(PrinterId, IsWinAndTheSha256OfTheExactName) {
    EXPECT_EQ(windows_print::printer_id("Office"),
              "win-9e380d9991e6b74209424e3476f284b459effef9b0ccf6d9f3f8acdbde004c9d");
    EXPECT_EQ(windows_print::printer_id(""),
              "win-e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_NE(windows_print::printer_id("office"), windows_print::printer_id("Office"));
    EXPECT_NE(windows_print::printer_id("office "), windows_print::printer_id("office"));
}

}  // namespace
