#pragma once
// The two local stores of sheet files: the account's catalog cache ("catalog"/<key>.<kind> with
// its manifest <key>.json), and the spool copy a watch folder keeps of a watched sheet
// ("event-spool"/<key>.<kind>). Every read checks the file against its recorded SHA-256 and
// refuses links, folders and files over 40 MiB; nothing that fails a check is changed or removed.
// All of it is blocking file work, for the blocking pool.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "json/record.hpp"
#include "live_events/records/sheet.hpp"
#include "platform/result.hpp"

namespace live_events {

inline constexpr std::string_view catalog_folder_name = "catalog";
inline constexpr std::string_view spool_folder_name = "event-spool";
inline constexpr std::size_t largest_manifest_bytes = 65536;

// The manifest of one cached sheet.
struct CatalogCache {
    Sheet sheet;
    std::string sha256;  // of the cached file as stored
};

// A sheet and the path of its verified local file.
struct LocalSheet {
    Sheet sheet;
    std::filesystem::path file;
    // The service described the sheet as printed when it was just downloaded; a local copy
    // says nothing about that.
    bool reported_printed = false;
};

// <key>.<text after the last "." of the file name, the whole name when it has none>
std::string sheet_file_name(std::string_view item_key, std::string_view file_name);

// Nothing when no manifest is stored; a read error other than a missing manifest is an error.
Result<std::optional<LocalSheet>> read_catalog_cache(const std::filesystem::path& account,
                                                     std::string_view event_id,
                                                     std::string_view sheet_id);

// The file first, then its manifest, each written atomically.
Result<LocalSheet> store_catalog_cache(const std::filesystem::path& account,
                                       std::string_view event_id, Sheet sheet,
                                       std::string_view bytes);

// The path of the item's spool copy once its bytes match the item's recorded digest.
Result<std::filesystem::path> local_thumbnail_source(const std::filesystem::path& watch_folder,
                                                     std::string_view item_key);

}  // namespace live_events

template <>
struct json::Record<live_events::CatalogCache> {
    static constexpr std::string_view name = "CatalogCache";
    static auto fields() {
        using C = live_events::CatalogCache;
        return std::tuple{json::required("sheet", &C::sheet), json::required("sha256", &C::sha256)};
    }
};
