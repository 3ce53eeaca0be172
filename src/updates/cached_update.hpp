#pragma once
// "pending.json": what the stored "pending.exe" was downloaded as.
#include <filesystem>
#include <optional>
#include <string>

#include "json/record.hpp"

namespace updates {

struct Cached {
    std::string version;
    std::string signature;
    std::string url;
};

// The record in the file; none for a missing, unreadable, oversized or malformed one.
std::optional<Cached> read_cached(const std::filesystem::path& file);

}  // namespace updates

template <>
struct json::Record<updates::Cached> {
    static constexpr std::string_view name = "Cached";
    static auto fields() {
        using C = updates::Cached;
        return std::tuple{json::required("version", &C::version),
                          json::required("signature", &C::signature),
                          json::required("url", &C::url)};
    }
};
