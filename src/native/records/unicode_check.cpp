/*
 * Checks texts before they enter JSON and names the offending key in the failure. An absent
 * optional passes, but a present empty string is still checked as text.
 */
#include "native/records/unicode_check.hpp"

#include "platform/utf8.hpp"

namespace native {

bool is_utf8(std::string_view text) {
    return platform::is_utf8(text);
}

Status require_utf8(std::string_view key, std::string_view text) {
    if (is_utf8(text))
        return {};
    return fail("`" + std::string(key) + "` is not valid Unicode text");
}

Status require_utf8_if_present(std::string_view key, const std::optional<std::string>& text) {
    return text ? require_utf8(key, *text) : Status{};
}

}  // namespace native
