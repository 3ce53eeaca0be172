// The printer list from spooler facts a double gives: the size bound before the list is read, the
// status table, and names the spooler gives badly.
#include <gtest/gtest.h>

#include "platform/cups_printer_status.hpp"
#include "support/test_spooler.hpp"
#include "windows_print/printers.hpp"

namespace {

namespace status = platform::printer_status;

// The size the double reports is set apart from its one installed printer, so the bound can be
// tried without a large list. 16 MiB is still read and one byte more is refused unread. 2^40 has
// only zeros in its low 32 bits, so a size cut down to 32 bits would pass for the empty list
// instead of failing.
TEST(PrinterListSize, IsBoundedBeforeTheListIsRead) {
    struct Case {
        std::size_t size;
        bool read;
        std::string failure;
    };
    // clang-format off
    const Case cases[] = {
        {0, false, ""},
        {16 * 1024 * 1024, true, ""},
        {16 * 1024 * 1024 + 1, false, "Printer enumeration exceeded its size limit."},
        {std::size_t{1} << 40, false, "Printer enumeration exceeded its size limit."},
    };
    // clang-format on
    for (const auto& c : cases) {
        fake::Spooler spooler;
        spooler.installed.push_back({.info = {.printer_name = "P"}});
        spooler.list_size = c.size;
        const auto printers = windows_print::printers(spooler);
        // Counting the reads shows that the decision came before the read; the result alone could
        // not tell.
        EXPECT_EQ(spooler.calls.printers, c.read ? 1 : 0) << c.size;
        if (c.failure.empty()) {
            ASSERT_TRUE(printers) << printers.error();
            // With a reported size of 0 the list is empty even though a printer is installed, and
            // that is a success, not a failure.
            EXPECT_EQ(printers->size(), c.read ? 1u : 0u) << c.size;
        } else {
            ASSERT_FALSE(printers);
            EXPECT_EQ(printers.error(), c.failure);
        }
    }
}

struct StatusCase {
    std::uint32_t bits;
    std::uint32_t jobs;
    std::string state;
    std::vector<std::string> reasons;
};

class PrinterStatus : public testing::TestWithParam<StatusCase> {};

// One printer carries the case's bits and job count; the reasons are compared as a vector, so
// their order counts too.
TEST_P(PrinterStatus, GivesTheStateAndTheReasonsInTheirOrder) {
    fake::Spooler spooler;
    spooler.installed.push_back(
        {.info = {.printer_name = "P", .status = GetParam().bits, .jobs = GetParam().jobs}});
    const auto printers = windows_print::printers(spooler);
    ASSERT_TRUE(printers);
    EXPECT_EQ(printers->at(0).state, GetParam().state);
    EXPECT_EQ(printers->at(0).reasons, GetParam().reasons);
}

// These two bits give no reason and do not decide the state: busy with no jobs is still idle, and
// both together with one job are printing because of the job.
constexpr std::uint32_t busy = 0x200;
constexpr std::uint32_t toner_low = 0x40000;

// A stopping bit outranks waiting jobs: the first case has 3 jobs and is still stopped. 0x9b has
// five bits set and yields five reasons, with the offline text first and the paused text last.
INSTANTIATE_TEST_SUITE_P(
    Bits, PrinterStatus,
    testing::Values(
        StatusCase{
            status::offline | status::paused, 3, "stopped", {"Printer offline", "Queue paused"}},
        StatusCase{
            0x9b,
            0,
            "stopped",
            {"Printer offline", "Printer error", "Paper jam", "Out of paper", "Queue paused"}},
        StatusCase{status::paper_out, 0, "stopped", {"Out of paper"}},
        StatusCase{0, 2, "printing", {}}, StatusCase{0, 0, "idle", {}},
        StatusCase{busy | toner_low, 1, "printing", {}}, StatusCase{busy, 0, "idle", {}}));

TEST(PrinterNames, MissingOrInvalidAreTheEmptyText) {
    fake::Spooler spooler;
    spooler.installed.push_back({.info = {.printer_name = std::nullopt}});
    // The byte E9 opens a longer UTF-8 sequence that never comes, so the name is invalid text.
    spooler.installed.push_back({.info = {.printer_name = std::string("Caf\xe9", 4)}});
    spooler.installed.push_back({.info = {.printer_name = "Caf\u00e9"}});
    spooler.installed.push_back({.info = {.printer_name = "Caf\u00e9"}});
    const auto printers = windows_print::printers(spooler);
    ASSERT_TRUE(printers);
    ASSERT_EQ(printers->size(), 4u);
    // Both bad names become the empty text and so share one id: an id does not tell such printers
    // apart.
    for (int i : {0, 1}) {
        EXPECT_EQ(printers->at(i).name, "");
        EXPECT_EQ(printers->at(i).id, windows_print::printer_id(""));
    }
    // Listed as the spooler gives them: no sorting, duplicates kept.
    EXPECT_EQ(printers->at(2).name, "Caf\u00e9");
    EXPECT_EQ(printers->at(3).id, printers->at(2).id);
}

// A nonzero size within the bound keeps the empty-list and size-limit answers out of play, so the
// text must be the spooler's own, unchanged.
TEST(PrinterListFailure, IsTheSpoolersText) {
    fake::Spooler spooler;
    spooler.list_size = 100;
    spooler.list_failure = "Access is denied. (0x00000005)";
    const auto printers = windows_print::printers(spooler);
    ASSERT_FALSE(printers);
    EXPECT_EQ(printers.error(), "Access is denied. (0x00000005)");
}

}  // namespace
