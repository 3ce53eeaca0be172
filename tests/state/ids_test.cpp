/*
 * Checks how identifiers and millisecond times are formed and which identifiers are accepted.
 * Functions that take a time point are tested against exact values; those that read the clock are
 * held between two readings taken around the call. The counter in an identifier is shared by the
 * whole process, so its start at 0 is checked in a fresh one.
 */
#include "state/ids.hpp"

#include <unistd.h>

#include <gtest/gtest.h>
#include <cstdlib>
#include <regex>
#include <string>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

struct IdParts {
    std::string prefix;
    std::string nanoseconds;
    std::string pid;
    std::string counter;
};

// Splits an identifier and checks its form on the way: "0" is a valid group, but "0a" and "1F" are
// not. A mismatch is recorded as a failure and gives empty parts, without ending the test.
IdParts split_id(const std::string& id) {
    static const std::regex layout(
        "^([a-z]+)-(0|[1-9a-f][0-9a-f]*)-(0|[1-9a-f][0-9a-f]*)-(0|[1-9a-f][0-9a-f]*)$");
    std::smatch match;
    if (!std::regex_match(id, match, layout)) {
        ADD_FAILURE() << "not prefix-hex-hex-hex: " << id;
        return {};
    }
    return {match[1], match[2], match[3], match[4]};
}

std::uint64_t from_hex(const std::string& digits) {
    return std::stoull(digits, nullptr, 16);
}

// Holds only where nothing has called unique_id before. The calls are separate statements so that
// their order is certain.
bool first_ids_of_process_end_in_0_then_1() {
    const std::string first = state::unique_id("job");
    const std::string second = state::unique_id("job");
    return first.ends_with("-0") && second.ends_with("-1");
}

TEST(UniqueId, CountsFromZeroInAFreshProcess) {
    // The thread-safe death-test style runs the statement in a newly started copy of this program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The comparison happens in the child, and its exit code is the only thing carried back.
    EXPECT_EXIT(std::exit(first_ids_of_process_end_in_0_then_1() ? 0 : 1),
                testing::ExitedWithCode(0), "");
}

TEST(UniqueId, JoinsPrefixClockPidAndCounterInLowercaseHex) {
    const std::uint64_t before = Clock::now().time_since_epoch() / 1ns;
    const IdParts first = split_id(state::unique_id("snapshot"));
    const IdParts second = split_id(state::unique_id("snapshot"));
    const std::uint64_t after = Clock::now().time_since_epoch() / 1ns;

    EXPECT_EQ(first.prefix, "snapshot");
    EXPECT_GE(from_hex(first.nanoseconds), before);
    EXPECT_LE(from_hex(second.nanoseconds), after);
    EXPECT_EQ(from_hex(first.pid), static_cast<std::uint64_t>(::getpid()));
    // Exactly one apart, which relies on no other thread drawing an identifier between the two
    // calls.
    EXPECT_EQ(from_hex(second.counter), from_hex(first.counter) + 1);
}

TEST(UniqueId, WritesTheClockReadingInHex) {
    const IdParts parts = split_id(state::unique_id_at("job", Clock::time_point{} + 1234567891ns));
    // 1234567891 is 0x499602d3.
    EXPECT_EQ(parts.nanoseconds, "499602d3");
}

TEST(UniqueId, ClockBeforeTheEpochGivesZero) {
    // Cast to unsigned, -1 ns would become ffffffffffffffff. The hour is needed for the
    // millisecond check: -1 ns divided by 1 ms is already 0, while -3600 s gives -3600000.
    for (Clock::duration offset : {Clock::duration{-1ns}, Clock::duration{-3600s}}) {
        const Clock::time_point before_epoch = Clock::time_point{} + offset;
        EXPECT_EQ(split_id(state::unique_id_at("job", before_epoch)).nanoseconds, "0");
        EXPECT_EQ(state::milliseconds_since_epoch(before_epoch), 0u);
    }
}

TEST(NowMs, DropsTheSubMillisecondRemainder) {
    // 1234999999 ns is 1234.999999 ms, which is cut to 1234 and not rounded to 1235.
    EXPECT_EQ(state::milliseconds_since_epoch(Clock::time_point{} + 1234999999ns), 1234u);
    EXPECT_EQ(state::milliseconds_since_epoch(Clock::time_point{}), 0u);
}

TEST(NowMs, ReadsTheWallClock) {
    const std::uint64_t before = Clock::now().time_since_epoch() / 1ms;
    const std::uint64_t now = state::now_ms();
    const std::uint64_t after = Clock::now().time_since_epoch() / 1ms;
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

TEST(ValidId, AcceptsOnlyOneToHundredAsciiWordBytes) {
    // clang-format off
    const struct {
        // A std::string and not a char pointer, so that the case with a zero byte keeps all three
        // of its bytes.
        std::string id;
        bool valid;
    } cases[] = {
        {"", false},
        {std::string(100, 'a'), true},
        {std::string(101, 'a'), false},
        {"preset-18f2a-1c-0", true},
        {"Snap_shot-09", true},
        {"_", true},
        {"-", true},
        {"a.plist", false},
        {"a b", false},
        {"a/b", false},
        {"..", false},
        {"caf\xC3\xA9", false},
        {std::string("a\0b", 3), false},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(state::valid_id(c.id), c.valid) << c.id;
        // The same table drives both functions, so they cannot drift apart.
        const Status status = state::validate_id(c.id);
        EXPECT_EQ(status.ok(), c.valid) << c.id;
        if (!status.ok()) {
            EXPECT_EQ(status.error(), "Invalid preset identifier.");
        }
    }
}

TEST(ValidId, AcceptsGeneratedIdentifiers) {
    EXPECT_TRUE(state::valid_id(state::unique_id("preset")));
}

TEST(SnapshotPath, IsThePlistFileInSnapshotsOfTheDataFolder) {
    // The path is put together from the two texts alone; neither the folder nor the file has to
    // exist.
    EXPECT_EQ(state::snapshot_path("/data/com.corvanta.assist", "snapshot-1-2-3"),
              std::filesystem::path("/data/com.corvanta.assist/snapshots/snapshot-1-2-3.plist"));
}

}  // namespace
