#pragma once
#include <string>
#include <string_view>

#include "json/value.hpp"
#include "platform/result.hpp"

namespace json {

// What a record reader needs to word its failures: the source text, when there is one, so that a
// failure can name its line and column; trees have none.
struct ReadContext {
    std::string_view text;

    Error at(const Value& value, std::string message) const {
        if (value.end != kNoOffset && !text.empty())
            message += position_suffix(text, value.end + 1);
        return Error{std::move(message)};
    }
};

// How a value shows in an "invalid type: ..." failure: `null`, `boolean `true``, `string "x"`,
// `map` ...
std::string describe(const Value& value);

Error invalid_type(const ReadContext& context, const Value& value, std::string_view expected);

}  // namespace json
