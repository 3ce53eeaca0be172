#pragma once
// A parsed JSON document that keeps its members in order (repeated keys included) and where each
// value ends in the source, so that record readers can refuse repeated keys and name the line and
// column.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.hpp"

namespace json {

enum class Kind : uint8_t { Null, Bool, Unsigned, Negative, Float, String, Array, Object };

// Offset of a value's last byte in the source text; unknown for values that came from a tree.
inline constexpr size_t kNoOffset = static_cast<size_t>(-1);

struct Value {
    Kind kind = Kind::Null;
    bool boolean = false;
    uint64_t unsigned_value = 0;                         // Kind::Unsigned
    int64_t negative_value = 0;                          // Kind::Negative
    double float_value = 0;                              // Kind::Float
    std::string text;                                    // Kind::String
    std::vector<Value> items;                            // Kind::Array
    std::vector<std::pair<std::string, Value>> members;  // Kind::Object, in source order
    size_t end = kNoOffset;

    // Out of line: the members hold Value itself, which is incomplete here for some compilers.
    Value();
    Value(const Value&);
    Value(Value&&) noexcept;
    Value& operator=(const Value&);
    Value& operator=(Value&&) noexcept;
    ~Value();

    bool is_number() const {
        return kind == Kind::Unsigned || kind == Kind::Negative || kind == Kind::Float;
    }
    double as_double() const;
};

// Nesting deeper than this is refused, so hostile input cannot exhaust the stack.
inline constexpr int kMaxDepth = 128;

// Parses one JSON value (white space around it allowed, nothing else after it). Failures read like
// "expected value at line 1 column 3".
Result<Value> parse(std::string_view text);

// " at line L column C" for the position just after `consumed` bytes of text.
std::string position_suffix(std::string_view text, size_t consumed);

}  // namespace json
