#pragma once
// One ready sheet of an event, as the journals, the catalog cache and the front end carry it, and
// the checks that decide whether a description of one can be trusted.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "json/record.hpp"
#include "platform/result.hpp"

namespace live_events {

inline constexpr std::uint64_t largest_sheet_bytes = 41943040;  // 40 MiB
inline constexpr std::size_t longest_sheet_file_name = 200;

struct Sheet {
    std::string id;
    std::string file_name;
    std::string sha256;       // lowercase hexadecimal; empty for a server-managed sheet
    std::uint64_t bytes = 0;  // 0 for a server-managed sheet
    std::uint32_t copies = 1;
    std::optional<std::string> created_at;
    bool server_managed = false;
};

// The first rule the sheet breaks: "Invalid preset identifier." or "Invalid ready sheet
// metadata.".
Status validate(const Sheet& sheet);

// 64 lowercase hexadecimal digits of SHA-256 over the event id, a zero byte and the sheet id.
std::string key(std::string_view event_id, std::string_view sheet_id);

// Whether the bytes have the sheet's length and digest.
bool verified_bytes(const Sheet& sheet, std::string_view bytes);

}  // namespace live_events

template <>
struct json::Record<live_events::Sheet> {
    static constexpr std::string_view name = "Sheet";
    static auto fields() {
        using S = live_events::Sheet;
        return std::tuple{json::required("id", &S::id),
                          json::required("fileName", &S::file_name),
                          json::required("sha256", &S::sha256),
                          json::required("bytes", &S::bytes),
                          json::defaulted("copies", &S::copies, 1u),
                          json::optional("createdAt", &S::created_at),
                          json::defaulted("serverManaged", &S::server_managed, false)};
    }
};
