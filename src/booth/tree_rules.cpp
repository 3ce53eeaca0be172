/*
 * These are total lookups and predicates over a JSON tree: a value of the wrong type gives null or
 * false instead of an exception. The numeric range checks run the matching type check before they
 * extract the value, and the depth check walks the tree with its own stack.
 */
#include "booth/tree_rules.hpp"

#include <cmath>
#include <utility>
#include <vector>

namespace booth {

namespace {

// member returns a reference, so its null answer needs an object that outlives the call.
const Tree kNull = nullptr;

}  // namespace

const Tree& member(const Tree& object, std::string_view key) {
    if (!object.is_object())
        return kNull;
    const auto found = object.find(key);
    return found == object.end() ? kNull : *found;
}

bool has_member(const Tree& object, std::string_view key) {
    return object.is_object() && object.find(key) != object.end();
}

bool is_integer(const Tree& value) {
    return value.is_number_unsigned();
}

// The type test comes first, so a negative or fractional value is refused before it could be
// converted to unsigned.
bool integer_within(const Tree& value, std::uint64_t low, std::uint64_t high) {
    if (!is_integer(value))
        return false;
    const auto number = value.get<std::uint64_t>();
    return number >= low && number <= high;
}

bool is_finite_number(const Tree& value) {
    return value.is_number() && std::isfinite(value.get<double>());
}

bool number_within(const Tree& value, double low, double high) {
    if (!is_finite_number(value))
        return false;
    const double number = value.get<double>();
    return number >= low && number <= high;
}

bool is_on(const Tree& value) {
    return value.is_boolean() && value.get<bool>();
}

bool string_within(const Tree& value, std::size_t limit) {
    return value.is_string() && value.get_ref<const std::string&>().size() <= limit;
}

bool nested_deeper_than(const Tree& value, int limit) {
    std::vector<std::pair<const Tree*, int>> pending{{&value, 0}};
    while (!pending.empty()) {
        const auto [tree, depth] = pending.back();
        pending.pop_back();
        if (!tree->is_structured())
            continue;
        // With limit 1, [[1]] is too deep: the outer array counts as 1, the inner one as 2.
        if (depth + 1 > limit)
            return true;
        for (const Tree& item : *tree)
            pending.emplace_back(&item, depth + 1);
    }
    return false;
}

}  // namespace booth
