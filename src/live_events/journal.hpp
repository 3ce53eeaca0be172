#pragma once
// The print journal of a watch folder ("live-events.json") and its attempt history
// ("print-attempts.json"): what makes every event sheet print at most once across stops, restarts
// and crashes. Loading checks and repairs in memory and writes nothing.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"
#include "live_events/records/sheet.hpp"
#include "live_events/watch_config.hpp"
#include "platform/file_io.hpp"
#include "platform/result.hpp"

namespace live_events {

inline constexpr std::string_view journal_file_name = "live-events.json";
inline constexpr std::string_view attempts_file_name = "print-attempts.json";

struct Item {
    std::string key;
    std::string event_id;
    Sheet sheet;
    std::string status;
    std::string message;
    std::string preset_name;
    std::uint64_t created_at = 0;
    bool acknowledged = false;
    std::optional<std::string> download_sha256;
    std::optional<std::string> preset_id;
    std::optional<std::string> printer_id;
    std::optional<std::string> printer_name;
};

struct PrintAttempt {
    std::string id;
    std::string source_key;
    std::string event_id;
    Sheet sheet;
    std::string preset_name;
    std::uint32_t copies = 1;
    std::string status;
    std::string message;
    std::uint64_t created_at = 0;
    bool acknowledged = false;
    std::optional<std::string> printer_id;
    std::optional<std::string> printer_name;

    // A new attempt carrying the item's sheet, preset, outcome and printer.
    static PrintAttempt from_item(const Item& item, std::string id);
};

struct Journal {
    std::uint32_t version = 1;
    std::vector<Item> items;
    std::vector<PrintAttempt> attempts;
    std::vector<std::string> watched;
    std::optional<Config> config;

    static Result<Journal> load(const std::filesystem::path& folder);
    // The attempt history first, then the journal; a file whose bytes would not change is left as
    // it is.
    Status save(const std::filesystem::path& folder) const;
    Status save(platform::FileSystem& files, const std::filesystem::path& folder) const;

    // Takes one poll of an event in: every sheet it does not know yet becomes an item, "skipped"
    // when `exclude` is set, else "queued"; a sheet that came back changed under a known id adds
    // nothing of the poll (intake.cpp).
    Status ingest(std::string_view event_id, std::vector<Sheet> sheets,
                  std::string_view preset_name, bool exclude);
};

}  // namespace live_events

template <>
struct json::Record<live_events::Item> {
    static constexpr std::string_view name = "Item";
    static auto fields() {
        using I = live_events::Item;
        return std::tuple{json::required("key", &I::key),
                          json::required("eventId", &I::event_id),
                          json::required("sheet", &I::sheet),
                          json::required("status", &I::status),
                          json::required("message", &I::message),
                          json::required("presetName", &I::preset_name),
                          json::required("createdAt", &I::created_at),
                          json::defaulted("acknowledged", &I::acknowledged, false),
                          json::optional("downloadSha256", &I::download_sha256),
                          json::optional("presetId", &I::preset_id),
                          json::optional("printerId", &I::printer_id),
                          json::optional("printerName", &I::printer_name)};
    }
};

template <>
struct json::Record<live_events::PrintAttempt> {
    static constexpr std::string_view name = "PrintAttempt";
    static auto fields() {
        using A = live_events::PrintAttempt;
        return std::tuple{json::required("id", &A::id),
                          json::required("sourceKey", &A::source_key),
                          json::required("eventId", &A::event_id),
                          json::required("sheet", &A::sheet),
                          json::required("presetName", &A::preset_name),
                          json::required("copies", &A::copies),
                          json::required("status", &A::status),
                          json::required("message", &A::message),
                          json::required("createdAt", &A::created_at),
                          json::defaulted("acknowledged", &A::acknowledged, false),
                          json::optional("printerId", &A::printer_id),
                          json::optional("printerName", &A::printer_name)};
    }
};
