// The watch configuration as stored in the journal, the event-list rule and what a restart keeps
// of the previous run's rotation.
#include "live_events/watch_config.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using live_events::Config;

TEST(WatchConfig, TheSingleFieldsStandInForEmptyLists) {
    // The three keys given are the required ones; the assertions below fix the defaults of the
    // others.
    const auto config = json::from_text<Config>(R"({"event":"a","preset":"p","simulate":false})");
    ASSERT_TRUE(config.ok()) << config.error();
    EXPECT_EQ(config->events(), std::vector<std::string>{"a"});
    EXPECT_EQ(config->ids(), std::vector<std::string>{"p"});
    EXPECT_EQ(config->next, 0u);
    EXPECT_FALSE(config->last_event);
    EXPECT_FALSE(config->include_existing);
    EXPECT_FALSE(config->allow_margin_clipping);
}

TEST(WatchConfig, ANonEmptyListWinsOverTheSingleField) {
    // Both single fields hold values that are not in the lists, so a mix of the two sources would
    // show.
    const auto config = json::from_text<Config>(
        R"({"event":"x","events":["a","b"],"preset":"p","presets":["q","r"],"simulate":true})");
    ASSERT_TRUE(config.ok()) << config.error();
    EXPECT_EQ(config->events(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(config->ids(), (std::vector<std::string>{"q", "r"}));
}

TEST(WatchConfig, ARequiredKeyMissingOrAKeyTwiceIsUnreadable) {
    // The first three texts each leave out one required key. The last gives "event" twice, which
    // is refused and not settled in favour of either value.
    for (const char* text : {R"({"preset":"p","simulate":false})",
                             R"({"event":"a","simulate":false})", R"({"event":"a","preset":"p"})",
                             R"({"event":"a","event":"b","preset":"p","simulate":false})"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(json::from_text<Config>(text).ok());
    }
}

TEST(WatchConfig, TheEventListRuleInItsOrder) {
    std::vector<std::string> twenty_one;
    for (int n = 0; n < 21; ++n)
        twenty_one.push_back("e" + std::to_string(n));
    // Drops the last id, so the same names give 20, the largest count allowed, and 21, the first
    // refused.
    std::vector<std::string> twenty(twenty_one.begin(), twenty_one.end() - 1);
    // The list "a", "a", "c d" breaks two rules and answers with the duplicate, which stands
    // before the malformed id. Ids that differ only in case count as different events.
    const std::vector<std::pair<std::vector<std::string>, std::optional<std::string>>> cases{
        {{}, "Choose between one and 20 events."},
        {twenty_one, "Choose between one and 20 events."},
        {twenty, std::nullopt},
        {{"a", std::string(101, 'b')}, "Invalid preset identifier."},
        {{"a b"}, "Invalid preset identifier."},
        {{"a", "b", "a"}, "Choose each event only once."},
        {{"a", "a", "c d"}, "Choose each event only once."},
        {{"a", "A"}, std::nullopt},
    };
    for (const auto& [events, text] : cases) {
        SCOPED_TRACE(events.size());
        const Status checked = live_events::validate_events(events);
        if (text) {
            ASSERT_FALSE(checked.ok());
            EXPECT_EQ(checked.error(), *text);
        } else {
            EXPECT_TRUE(checked.ok()) << checked.error();
        }
    }
}

// Both lists must have at least one entry, because front() of an empty vector is undefined. Each
// front() is copied before its vector is moved from.
Config group(std::vector<std::string> events, std::vector<std::string> presets) {
    Config config;
    config.event = events.front();
    config.event_list = std::move(events);
    config.preset = presets.front();
    config.presets = std::move(presets);
    return config;
}

TEST(WatchConfig, ARestartKeepsTheTurnOnlyForTheSameGroupInTheSameOrder) {
    Config before = group({"a"}, {"p1", "p2"});
    // The turn is brought into the range of the group: 5 modulo 2 printers gives 1. The other
    // requests differ from the earlier group in order or size, or have no earlier run, and start
    // at 0.
    before.next = 5;
    EXPECT_EQ(live_events::continue_rotation(group({"a"}, {"p1", "p2"}), before).next, 1u);
    EXPECT_EQ(live_events::continue_rotation(group({"a"}, {"p2", "p1"}), before).next, 0u);
    EXPECT_EQ(live_events::continue_rotation(group({"a"}, {"p1", "p2", "p3"}), before).next, 0u);
    EXPECT_EQ(live_events::continue_rotation(group({"a"}, {"p1", "p2"}), std::nullopt).next, 0u);

    // An earlier configuration without lists counts as the group of its single preset. For the
    // same single printer 3 modulo 1 is 0. Against p1 and p2 the groups differ, so the turn is 0
    // and not 3 modulo 2 = 1.
    Config single;
    single.event = "a";
    single.preset = "p1";
    single.next = 3;
    EXPECT_EQ(live_events::continue_rotation(group({"a"}, {"p1"}), single).next, 0u);
    EXPECT_EQ(live_events::continue_rotation(group({"b"}, {"p1", "p2"}), single).next, 0u);
}

TEST(WatchConfig, ARestartKeepsTheLastEventOnlyWhileItIsWatched) {
    Config before = group({"a", "b"}, {"p1"});
    before.last_event = "a";
    // "a" is not among the events now watched, so it is forgotten; in the next line its new
    // position in the list does not matter.
    EXPECT_FALSE(live_events::continue_rotation(group({"b", "c"}, {"p1"}), before).last_event);
    EXPECT_EQ(live_events::continue_rotation(group({"c", "a"}, {"p1"}), before).last_event, "a");
    // The request brings its own last event and turn, and neither survives: both are taken from
    // the previous run or cleared.
    Config requested = group({"a"}, {"p1"});
    requested.last_event = "a";
    requested.next = 9;
    const Config fresh = live_events::continue_rotation(requested, std::nullopt);
    EXPECT_FALSE(fresh.last_event);
    EXPECT_EQ(fresh.next, 0u);
}

}  // namespace
