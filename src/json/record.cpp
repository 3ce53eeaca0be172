#include "json/record.hpp"

namespace json {

std::string expected_variants(const std::string_view* names, size_t count) {
    auto quoted = [](std::string_view name) { return "`" + std::string(name) + "`"; };
    if (count == 0)
        return "there are no variants";
    if (count == 1)
        return "expected " + quoted(names[0]);
    if (count == 2)
        return "expected " + quoted(names[0]) + " or " + quoted(names[1]);
    std::string out = "expected one of ";
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            out += ", ";
        out += quoted(names[i]);
    }
    return out;
}

}  // namespace json
