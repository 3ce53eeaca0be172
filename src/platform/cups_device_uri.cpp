/*
 * Copies a URI with its user information cut out, or unchanged when it has none.
 */
#include "platform/cups_device_uri.hpp"

namespace platform {

std::string without_userinfo(std::string_view uri) {
    const auto scheme_end = uri.find("://");
    if (scheme_end == std::string_view::npos)
        return std::string(uri);
    const auto authority = scheme_end + 3;
    const auto query = uri.find_first_of("?#", authority);
    // Without "?" or "#" the position is npos and head is the whole URI.
    const auto head = uri.substr(0, query);
    const auto at = head.rfind('@');
    if (at == std::string_view::npos || at < authority)
        return std::string(uri);
    std::string result(uri.substr(0, authority));
    result.append(uri.substr(at + 1));
    return result;
}

}  // namespace platform
