#include "json/read_context.hpp"

#include "json/escape.hpp"
#include "json/number_format.hpp"

namespace json {

std::string describe(const Value& value) {
    switch (value.kind) {
        case Kind::Null:
            return "null";
        case Kind::Bool:
            return value.boolean ? "boolean `true`" : "boolean `false`";
        case Kind::Unsigned:
            return "integer `" + std::to_string(value.unsigned_value) + "`";
        case Kind::Negative:
            return "integer `" + std::to_string(value.negative_value) + "`";
        case Kind::Float: {
            std::string out = "floating point `";
            append_number(out, value.float_value);
            return out + "`";
        }
        case Kind::String: {
            std::string out = "string ";
            append_string(out, value.text);
            return out;
        }
        case Kind::Array:
            return "sequence";
        case Kind::Object:
            return "map";
    }
    return "value";
}

Error invalid_type(const ReadContext& context, const Value& value, std::string_view expected) {
    return context.at(value,
                      "invalid type: " + describe(value) + ", expected " + std::string(expected));
}

}  // namespace json
