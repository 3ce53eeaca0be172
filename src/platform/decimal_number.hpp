#pragma once
// Unsigned decimal numbers of outside text (identifiers, counts), read without the locale.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// Some protocols let a number carry a "+" in front; the others refuse one.
enum class LeadingPlus { refused, allowed };

// ASCII digits only (leading zeros allowed, no spaces, no "-"), within 64 bits; otherwise nothing.
inline std::optional<std::uint64_t> unsigned_decimal(std::string_view text,
                                                     LeadingPlus plus = LeadingPlus::refused) {
    if (plus == LeadingPlus::allowed && text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace platform
