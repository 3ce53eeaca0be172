// The printer-group rule as a table: one row per group, the first failing check's text.
#include "live_events/printer_group.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// The defaults describe a member that passes on its own, 210 by 297 mm with everything saved. Rows
// fill the fields by position, so a new field belongs at the end, and a row that switches off a
// late flag has to spell out the ones before it.
struct Member {
    std::string id;
    std::string printer;
    double width = 210;
    double height = 297;
    bool settings_ready = true;
    bool snapshot = true;
    bool summary = true;
};

state::StoredPreset stored(const Member& member) {
    state::StoredPreset preset;
    preset.preset.id = member.id;
    preset.preset.name = member.id + " name";
    preset.preset.printer_id = member.printer;
    preset.preset.settings_ready = member.settings_ready;
    // Readiness flag and snapshot are set independently, because the rule asks for both and a row
    // can withhold either one.
    if (member.snapshot)
        preset.snapshot_id = "snapshot-" + member.id;
    if (member.summary) {
        state::PrintSummary summary;
        summary.paper_width_mm = member.width;
        summary.paper_height_mm = member.height;
        preset.preset.summary = summary;
    }
    return preset;
}

struct Row {
    std::string name;
    std::vector<Member> group;
    std::string error;  // empty: the group is valid
};

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Comparisons with NaN are false and infinity is above zero, so a plain test for sides of zero or
// less would let both through.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

TEST(ValidateGroup, AnswersTheFirstFailingCheckMemberByMember) {
    const std::string count = "Choose between one and three printer presets.";
    const std::string once = "Each printer can appear only once in the group.";
    const std::string settings = "Save printer settings for every preset first.";
    const std::string paper = "Save paper settings for every preset first.";
    const std::string invalid = "Invalid saved paper size.";
    const std::string same = "All printers in this group must use the same paper size.";
    // Sizes match regardless of orientation and may differ by up to 0.5 mm: 210.5 against 210
    // passes, 210.6 does not. The widths 210.0, 210.4 and 210.8 pass although the first and last
    // are 0.8 apart, so the comparison is not with the first member. In the last row the second
    // member has a zero side and the third repeats its id; the answer is the paper error, so a
    // member goes through all checks before the next one is looked at.
    const std::vector<Row> rows{
        {"none", {}, count},
        {"four", {{"a", "pa"}, {"b", "pb"}, {"c", "pc"}, {"d", "pd"}}, count},
        {"one", {{"a", "pa"}}, ""},
        {"one without comparison", {{"a", "pa", 100, 50}}, ""},
        {"same preset twice", {{"a", "pa"}, {"a", "pb"}}, once},
        {"two presets on one printer", {{"a", "pa"}, {"b", "pa"}}, once},
        {"settings not ready", {{"a", "pa", 210, 297, false}}, settings},
        {"ready without snapshot", {{"a", "pa", 210, 297, true, false}}, settings},
        {"no summary", {{"a", "pa", 210, 297, true, true, false}}, paper},
        {"zero side", {{"a", "pa", 0, 297}}, invalid},
        {"negative side", {{"a", "pa", -210, 297}}, invalid},
        {"infinite side", {{"a", "pa", 210, kInfinity}}, invalid},
        {"not a number", {{"a", "pa", kNan, 297}}, invalid},
        {"portrait and landscape", {{"a", "pa", 210, 297}, {"b", "pb", 297, 210}}, ""},
        {"0.6 wider", {{"a", "pa", 210, 297}, {"b", "pb", 210.6, 297}}, same},
        {"0.5 wider", {{"a", "pa", 210, 297}, {"b", "pb", 210.5, 297}}, ""},
        {"each within 0.5 of the one before",
         {{"a", "pa", 210.0, 297}, {"b", "pb", 210.4, 297}, {"c", "pc", 210.8, 297}},
         ""},
        {"the first failing member decides",
         {{"a", "pa"}, {"b", "pb", 0, 297}, {"b", "pc"}},
         invalid},
    };
    for (const Row& row : rows) {
        std::vector<state::StoredPreset> group;
        for (const Member& member : row.group)
            group.push_back(stored(member));
        const Status answer = live_events::validate_group(group);
        // The error is read just for a failed status; a valid group is turned into the empty text
        // its row holds. EXPECT lets the remaining rows run after a mismatch, and the row's name
        // identifies it.
        EXPECT_EQ(answer ? std::string() : answer.error(), row.error) << row.name;
    }
}

}  // namespace
