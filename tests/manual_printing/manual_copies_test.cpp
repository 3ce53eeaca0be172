// The copy counts a user may ask for.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "main/commands/manual_copies.hpp"

namespace {

// Runs validate_manual_copies over an absent count, both ends of the accepted range and values
// beyond them.
TEST(ManualCopies, AbsentAndOneToNinetyNinePassEverythingElseIsRefused) {
    // 4294967295 is the largest uint32_t, the value that -1 turns into when converted, so it must
    // not pass as a small count.
    const struct {
        std::optional<std::uint32_t> copies;
        bool passes;
    } rows[] = {{std::nullopt, true}, {1, true},    {2, true},           {99, true},
                {0, false},           {100, false}, {4294967295u, false}};
    for (const auto& row : rows) {
        const Status checked = app::validate_manual_copies(row.copies);
        EXPECT_EQ(checked.ok(), row.passes) << row.copies.value_or(0);
        if (!row.passes) {
            EXPECT_EQ(checked.error(), "Choose between 1 and 99 copies.");
        }
    }
}

}  // namespace
