#pragma once
// The journal side of printing one prepared sheet by hand: its attempt, named after the
// preparation so that printing it again finds the receipt, and the sheet's item, which takes the
// print's outcome. Every change is made to a loaded journal and saved by the caller's road.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "live_events/journal.hpp"
#include "live_events/sheet_preparation.hpp"
#include "platform/file_io.hpp"
#include "platform/result.hpp"
#include "state/preset.hpp"

namespace live_events {

inline constexpr std::string_view sheet_submitting_message =
    "Submitting this sheet to the printer.";
inline constexpr std::string_view sheet_submitted_message =
    "Sent to printer. Physical completion is not confirmed.";
inline constexpr std::string_view sheet_uncertain_message =
    "Submission is uncertain. Check the system print queue before deliberately printing again; "
    "no automatic retry.";

// The attempt recorded for this preparation, if it was printed before.
std::optional<PrintAttempt> recorded_attempt(const Journal& journal,
                                             std::string_view preparation_id);

// Refuses bytes other than those first downloaded for the sheet's item.
Status check_download_digest(const Journal& journal, std::string_view key, std::string_view digest);

// Appends the "submitting" attempt, moves the sheet's item (taken in first when the journal does
// not know it) to "submitting" and saves, all before anything is printed; answers the attempt's
// index.
Result<std::size_t> record_sheet_submission(platform::FileSystem& files, Journal& journal,
                                            const std::filesystem::path& folder,
                                            const SheetPreparation& preparation,
                                            const state::StoredPreset& current);

// Writes the outcome into the attempt and the item and saves. A failed save is told as one that
// may follow a real submission, so that nobody prints the sheet again on its word.
Status record_sheet_outcome(platform::FileSystem& files, Journal& journal,
                            const std::filesystem::path& folder, std::size_t attempt,
                            const SheetPreparation& preparation, const state::StoredPreset& current,
                            bool submitted);

// After the service confirmed the sheet: the attempt and the item read acknowledged.
void mark_sheet_acknowledged(Journal& journal, std::size_t attempt);

}  // namespace live_events
