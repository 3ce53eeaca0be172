#pragma once
// Reading the keys that a rule needs out of a dynamic booth record: a missing key, or a key of a
// value that is no object, reads as null.
#include <cstdint>
#include <string_view>

#include "json/tree.hpp"

namespace booth {

using json::Tree;

const Tree& member(const Tree& object, std::string_view key);
bool has_member(const Tree& object, std::string_view key);

// Only a non-negative integer literal: 3.0, 3e0 and -0 are refused.
bool is_integer(const Tree& value);
bool integer_within(const Tree& value, std::uint64_t low, std::uint64_t high);
// Any finite number, inclusive bounds.
bool is_finite_number(const Tree& value);
bool number_within(const Tree& value, double low, double high);
// A switch counts only when it is the JSON value true.
bool is_on(const Tree& value);
// A string of at most `limit` bytes.
bool string_within(const Tree& value, std::size_t limit);

// More than `limit` arrays and objects inside one another, found without recursion.
bool nested_deeper_than(const Tree& value, int limit);

}  // namespace booth
