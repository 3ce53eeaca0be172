#pragma once
// Guests' survey answers of one event: written out as a CSV file in "exports", or removed from
// every session of the event, the render request's copy included.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "json/tree.hpp"
#include "platform/result.hpp"

namespace booth {

std::filesystem::path exports_folder(const std::filesystem::path& data_dir);

// One quoted CSV cell; a text that a spreadsheet would take for a formula gets an apostrophe.
std::string csv_cell(std::string_view text);

// Writes the event's answers to a new "responses-….csv" in the exports folder: its path.
Result<std::filesystem::path> write_responses(const std::filesystem::path& data_dir,
                                              const std::string& event_id);

// What the helper's "export" action is handed for that file.
std::string export_request(const std::filesystem::path& csv);

// Removes the guest data of every session of the event, from the records, their render requests,
// the requests of renders that failed and the event's magnet queue: the count of session records
// rewritten. The rendered artwork keeps what was drawn on it.
Result<std::uint32_t> clear_responses(const std::filesystem::path& data_dir,
                                      const std::string& event_id);

}  // namespace booth
