#pragma once
// Letter case of ASCII only, for protocol names (HTTP header names, OAuth token types) whose rules
// are about ASCII and must not follow the user's locale or Unicode case folding.
#include <cstddef>
#include <string_view>

namespace platform {

constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    }
    return true;
}

}  // namespace platform
