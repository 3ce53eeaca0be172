#pragma once
// Where the account lives: the API and web-app hosts, the public client id issued by the service,
// and, for tests only, certificates trusted instead of the system's.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace auth {

struct CloudSettings {
    std::string api_host;  // host, or host:port
    std::string web_host;
    std::string client_id;
    std::optional<std::filesystem::path> ca_file;
};

// Two lower-case letters, "_", 32 lower-case hexadecimal digits.
constexpr bool valid_client_id(std::string_view id) {
    if (id.size() != 35 || id[2] != '_')
        return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        if (i < 2 && !(c >= 'a' && c <= 'z'))
            return false;
        if (i > 2 && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

}  // namespace auth
