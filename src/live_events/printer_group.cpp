/*
 * Checks a printer group in a single pass that stops at the first failure. Two sets catch repeated
 * presets and printers, and each member's paper is reduced to an ordered pair of sides and
 * compared with the member before it. The order of the checks decides which message is given when
 * a member breaks several rules.
 */
#include "live_events/printer_group.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace live_events {
namespace {

struct PaperSides {
    double short_side;
    double long_side;
};

// Neighbouring members may differ this much, in millimetres, whatever their orientation.
constexpr double kPaperTolerance = 0.5;

bool positive_finite(double side) {
    return std::isfinite(side) && side > 0;
}

Result<PaperSides> paper_sides(const state::PrintSummary& summary) {
    const double width = summary.paper_width_mm;
    const double height = summary.paper_height_mm;
    // An infinite side passes the test for being above zero, so finiteness is tested separately.
    if (!positive_finite(width) || !positive_finite(height))
        return fail("Invalid saved paper size.");
    // Sorting the sides removes orientation: 152 x 102 and 102 x 152 both become short 102, long
    // 152.
    return PaperSides{std::min(width, height), std::max(width, height)};
}

bool same_paper(const PaperSides& previous, const PaperSides& current) {
    return std::abs(current.short_side - previous.short_side) <= kPaperTolerance &&
           std::abs(current.long_side - previous.long_side) <= kPaperTolerance;
}

}  // namespace

Status validate_group(std::span<const state::StoredPreset> group) {
    if (group.empty() || group.size() > 3)
        return fail("Choose between one and three printer presets.");
    // The sets hold views into the group's own strings, which stay in place for the whole call.
    std::unordered_set<std::string_view> preset_ids;
    std::unordered_set<std::string_view> printer_ids;
    std::optional<PaperSides> previous;
    for (const state::StoredPreset& member : group) {
        const state::Preset& preset = member.preset;
        const bool new_preset = preset_ids.insert(preset.id).second;
        const bool new_printer = printer_ids.insert(preset.printer_id).second;
        // Two different presets on one printer are refused just like the same preset listed twice.
        if (!new_preset || !new_printer)
            return fail("Each printer can appear only once in the group.");
        if (!preset.settings_ready || !member.snapshot_id)
            return fail("Save printer settings for every preset first.");
        if (!preset.summary)
            return fail("Save paper settings for every preset first.");
        const PaperSides sides = TRY(paper_sides(*preset.summary));
        if (previous && !same_paper(*previous, sides))
            return fail("All printers in this group must use the same paper size.");
        // The comparison moves along with the members: short sides of 100, 100.4 and 100.8 pass,
        // although the first and last differ by 0.8.
        previous = sides;
    }
    return {};
}

}  // namespace live_events
