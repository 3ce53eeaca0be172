/*
 * Reads and writes the three numbers of an adjustment as JSON, from an object with named keys or
 * from an array by position. One key table drives both readers and the writer, so its order is at
 * once the array order and the output order.
 */
#include "calibration/records.hpp"

#include <array>
#include <unordered_set>

namespace json {
namespace {

using calibration::Adjustment;

// also_read is a second accepted spelling, empty when there is none; the writer uses only the
// first.
struct AdjustmentKey {
    std::string_view written;
    std::string_view also_read;
    double Adjustment::*member;
};

// By position, [98, 1.5, -2] reads as scale 98, x offset 1.5 and y offset -2.
constexpr std::array<AdjustmentKey, 3> adjustment_keys{{
    {"scalePercent", {}, &Adjustment::scale_percent},
    {"offsetXmm", "offsetXMm", &Adjustment::offset_x_mm},
    {"offsetYmm", "offsetYMm", &Adjustment::offset_y_mm},
}};

// Both spellings of an offset give the same index, which is how the reader catches them as
// duplicates; -1 stands for an unknown key.
int adjustment_key_index(std::string_view key) {
    for (size_t index = 0; index < adjustment_keys.size(); ++index) {
        const AdjustmentKey& known = adjustment_keys[index];
        if (key == known.written || (!known.also_read.empty() && key == known.also_read))
            return static_cast<int>(index);
    }
    return -1;
}

Result<Adjustment> read_adjustment_object(const Value& value, const ReadContext& context) {
    Adjustment adjustment;
    std::array<bool, adjustment_keys.size()> seen{};
    // Unknown keys are ignored once but refused when repeated: {"note": 1, "note": 2} fails. The
    // set holds views into the parsed value, which outlives it.
    std::unordered_set<std::string_view> unknown;
    for (const auto& [key, member] : value.members) {
        const int index = adjustment_key_index(key);
        if (index < 0) {
            if (!unknown.insert(key).second)
                return context.at(member, "duplicate field `" + key + "`");
            continue;
        }
        if (seen[index])
            return context.at(member, "duplicate field `" + key + "`");
        seen[index] = true;
        adjustment.*adjustment_keys[index].member = TRY(Codec<double>::read(member, context));
    }
    // All three keys are required, so the struct's defaults never fill a gap; the first missing
    // one in table order is reported.
    for (size_t index = 0; index < adjustment_keys.size(); ++index) {
        if (!seen[index]) {
            return context.at(
                value, "missing field `" + std::string(adjustment_keys[index].written) + "`");
        }
    }
    return adjustment;
}

Result<Adjustment> read_adjustment_array(const Value& value, const ReadContext& context) {
    // The exact length is checked before indexing, so the loop can't run past the items and extra
    // ones aren't dropped silently.
    if (value.items.size() != adjustment_keys.size()) {
        return context.at(value, "invalid length " + std::to_string(value.items.size()) +
                                     ", expected struct Adjustment with 3 elements");
    }
    Adjustment adjustment;
    for (size_t index = 0; index < adjustment_keys.size(); ++index) {
        adjustment.*adjustment_keys[index].member =
            TRY(Codec<double>::read(value.items[index], context));
    }
    return adjustment;
}

}  // namespace

Result<Adjustment> Codec<Adjustment>::read(const Value& value, const ReadContext& context) {
    if (value.kind == Kind::Object)
        return read_adjustment_object(value, context);
    if (value.kind == Kind::Array)
        return read_adjustment_array(value, context);
    return invalid_type(context, value, expected());
}

void Codec<Adjustment>::write(Writer& writer, const Adjustment& adjustment) {
    writer.begin_object();
    for (const AdjustmentKey& key : adjustment_keys) {
        writer.key(key.written);
        writer.number(adjustment.*key.member);
    }
    writer.end_object();
}

}  // namespace json
