// Whether a printer can take a job now: the blocking words in the reasons, and a stopped queue.
#include "main/commands/printer_readiness.hpp"

#include <gtest/gtest.h>

namespace {

struct Case {
    std::string state;
    std::vector<std::string> reasons;
    // Holds the reason exactly as the printer gave it, because the error message repeats it with
    // its original capitals.
    std::optional<std::string> blocking;  // none: the printer can take a job
};

// A blocking word refuses the job even when the state is "idle", and it is found in any letter
// case. It also outranks an earlier harmless reason: for "Queue paused" then "Printer error" the
// second is reported. "Toner low" blocks nothing on an idle printer.
TEST(PrinterCanSubmit, RefusesTheFirstBlockingReasonOrAStoppedQueue) {
    // clang-format off
    const Case cases[] = {
        {"idle", {}, std::nullopt},
        {"printing", {}, std::nullopt},
        {"idle", {"Toner low"}, std::nullopt},
        {"stopped", {"Queue paused", "Printer error"}, "Printer error"},
        {"stopped", {"Queue paused"}, "Queue paused"},
        {"stopped", {}, "The printer queue is stopped."},
        {"idle", {"Printer OFFLINE", "Paper jam"}, "Printer OFFLINE"},
        {"printing", {"Low ink", "Door-Open warning"}, "Door-Open warning"},
        {"idle", {"media-empty-error"}, "media-empty-error"},
        {"idle", {"Not Responding"}, "Not Responding"},
        {"idle", {"marker-supply-empty"}, "marker-supply-empty"},
        {"idle", {"Out of paper"}, "Out of paper"},
    };
    // clang-format on
    for (const Case& each : cases) {
        const native::Printer printer{"win-x", "office", each.state, each.reasons};
        const Status ready = app::printer_can_submit(printer);
        // This branch must leave the loop early, since the lines below dereference the blocking
        // reason. The error streamed here is read only if the expectation fails, which is when
        // there is one.
        if (!each.blocking) {
            EXPECT_TRUE(ready) << ready.error();
            continue;
        }
        ASSERT_FALSE(ready) << *each.blocking;
        EXPECT_EQ(ready.error(), "Cannot submit to office: " + *each.blocking +
                                     " Check the printer and Print Center, then try again.");
    }
}

}  // namespace
