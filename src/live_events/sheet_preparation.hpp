#pragma once
// One sheet prepared for printing by hand: everything the user approved with its preview, pinned
// so that printing can refuse when the account, the preset or the file bytes have changed since.
// Kept in memory only.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "events_api/records.hpp"
#include "json/record.hpp"
#include "live_events/records/sheet.hpp"
#include "native/records/document_info.hpp"
#include "state/preset.hpp"

namespace live_events {

struct SheetPreparation {
    std::optional<std::uint64_t> account;  // present when the connection had a signed-in account
    state::StoredPreset preset;            // as it stood in the saved state
    native::DocumentInfo document;         // what the print engine reported with that preset
    std::string id;                        // "sheet-print-…"
    std::string event_id;
    Sheet sheet;
    std::filesystem::path file_path;  // the verified local copy that was previewed
    std::string digest;               // lowercase hexadecimal SHA-256 of that file as read
    std::uint32_t copies = 1;
    events_api::Source source = events_api::Source::Corvanta;
};

// What the front end is shown of a preparation; it passes `id` back to print it.
struct PreparedSheet {
    std::string id;
    Sheet sheet;
    std::vector<std::uint8_t> png;  // in JSON one integer 0..255 per byte
    native::DocumentInfo document;
};

}  // namespace live_events

template <>
struct json::Record<live_events::PreparedSheet> {
    static constexpr std::string_view name = "PreparedSheet";
    static auto fields() {
        using P = live_events::PreparedSheet;
        return std::tuple{json::required("id", &P::id), json::required("sheet", &P::sheet),
                          json::required("png", &P::png), json::required("document", &P::document)};
    }
};
