#pragma once
// One sheet prepared for printing by hand: everything the user approved with its preview, pinned
// so that printing can refuse when the account, the preset or the file bytes have changed since.
// Kept in memory only.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "events_api/records.hpp"
#include "live_events/sheet.hpp"
#include "native/document_info.hpp"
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

}  // namespace live_events
