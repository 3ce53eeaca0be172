// Status bits from IPP printer-state and printer-state-reasons.
#include <gtest/gtest.h>

#include "platform/cups_printer_status.hpp"

namespace {

namespace status = platform::printer_status;

// Each row must match the whole value, so an extra bit fails as much as a missing one. State 5
// gives paused even with the reason "none", while 3 and 4 add nothing themselves. The endings
// -report, -warning and -error do not hide a known reason before them. An unknown reason counts as
// error only with the ending -error and some text before it, so "-error" alone gives 0.
TEST(PrinterStatusBits, MapStateAndReasons) {
    struct Case {
        int state;
        std::vector<std::string> reasons;
        std::uint32_t bits;
    };
    // clang-format off
    const Case cases[] = {
        {3, {"none"}, 0},
        {4, {"none"}, 0},
        {5, {"paused"}, status::paused},
        {5, {"none"}, status::paused},
        {3, {"offline-report"}, status::offline},
        {3, {"offline"}, status::offline},
        {3, {"media-jam-error"}, status::paper_jam},
        {3, {"media-empty-warning", "media-needed"}, status::paper_out},
        {3, {"other-error"}, status::error},
        {3, {"door-open-error", "toner-low-warning"}, status::error},
        {3, {"toner-low-report", "cups-missing-filter-warning", "connecting-to-device"}, 0},
        {5, {"offline-report", "paused", "media-jam"}, status::offline | status::paused | status::paper_jam},
        {3, {"-error"}, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Reasons add up: state 5 with "offline-report", "paused" and "media-jam" gives three bits
        // joined by or.
        EXPECT_EQ(platform::status_bits(c.state, c.reasons), c.bits)
            << c.state << " " << testing::PrintToString(c.reasons);
    }
}

}  // namespace
