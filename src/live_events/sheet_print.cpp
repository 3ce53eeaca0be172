/*
 * Keeps the journal in step with one print made by hand. The submission is recorded and saved
 * first, the outcome is written into the same attempt afterwards, and an acknowledgement may
 * follow. The attempt's index ties these steps together, so attempts must not be removed or
 * reordered in between. Acknowledging changes the loaded journal only, and the caller has to save
 * it.
 */
#include "live_events/sheet_print.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "state/ids.hpp"

namespace live_events {

namespace {

constexpr std::string_view sent_maybe_sentence =
    " The sheet may have been sent to the printer; check the system print queue before printing "
    "it again.";

// The pointer leads into `journal.items`, so do not keep it across a call that may add or remove
// items. Null means that no item has the key.
Item* item_of(Journal& journal, std::string_view key) {
    const auto found = std::find_if(journal.items.begin(), journal.items.end(),
                                    [&](const Item& item) { return item.key == key; });
    return found == journal.items.end() ? nullptr : &*found;
}

// The sheet's item, taken in as a queued sheet first when the journal does not know it yet.
Result<Item*> ensure_item(Journal& journal, const SheetPreparation& preparation,
                          const state::StoredPreset& current) {
    const std::string sheet_key = key(preparation.event_id, preparation.sheet.id);
    if (Item* item = item_of(journal, sheet_key))
        return item;
    // Ingesting hands back no item, so the key is looked up a second time; if it is still absent,
    // the sheet was not taken in and the print is refused.
    TRY(journal.ingest(preparation.event_id, std::vector<Sheet>{preparation.sheet},
                       current.preset.name, false));
    if (Item* item = item_of(journal, sheet_key))
        return item;
    return fail("Invalid ready sheet metadata.");
}

}  // namespace

std::optional<PrintAttempt> recorded_attempt(const Journal& journal,
                                             std::string_view preparation_id) {
    const auto found =
        std::find_if(journal.attempts.begin(), journal.attempts.end(),
                     [&](const PrintAttempt& attempt) { return attempt.id == preparation_id; });
    if (found == journal.attempts.end())
        return std::nullopt;
    // Answers a copy, which stays as read when the journal's attempts change later.
    return *found;
}

Status check_download_digest(const Journal& journal, std::string_view key,
                             std::string_view digest) {
    // Only a recorded digest that differs refuses. An unknown key, or an item without a digest,
    // passes because there is nothing to compare with yet.
    const auto changed =
        std::any_of(journal.items.begin(), journal.items.end(), [&](const Item& i) {
            return i.key == key && i.download_sha256 && *i.download_sha256 != digest;
        });
    if (changed)
        return fail("This sheet\u2019s original file changed. Not printed.");
    return {};
}

Result<std::size_t> record_sheet_submission(platform::FileSystem& files, Journal& journal,
                                            const std::filesystem::path& folder,
                                            const SheetPreparation& preparation,
                                            const state::StoredPreset& current) {
    const state::Preset& preset = current.preset;
    // The printer fields come from the preset pinned in the preparation, while the item further
    // down takes its printer from `current`. The id is the preparation's own, which is what
    // `recorded_attempt` searches for.
    PrintAttempt attempt{.id = preparation.id,
                         .source_key = key(preparation.event_id, preparation.sheet.id),
                         .event_id = preparation.event_id,
                         .sheet = preparation.sheet,
                         .preset_name = preset.name,
                         .copies = preparation.copies,
                         .status = "submitting",
                         .message = std::string(sheet_submitting_message),
                         .created_at = state::now_ms(),
                         .acknowledged = false,
                         .printer_id = preparation.preset.preset.printer_id,
                         .printer_name = preparation.preset.preset.printer_name};
    // Runs before the attempt is appended, so a sheet that cannot be taken in leaves no attempt
    // behind.
    Item* item = TRY(ensure_item(journal, preparation, current));
    item->status = attempt.status;
    item->message = attempt.message;
    // From here on `check_download_digest` compares this sheet's bytes with the digest of the
    // prepared file.
    item->download_sha256 = preparation.digest;
    item->preset_name = preset.name;
    item->preset_id = preset.id;
    item->printer_id = preset.printer_id;
    item->printer_name = preset.printer_name;
    item->acknowledged = false;
    journal.attempts.push_back(std::move(attempt));
    // An error here means the record may not be on disk, so the caller must not go on to print.
    TRY(journal.save(files, folder));
    // With three earlier attempts the new one sits at index 3, the value `record_sheet_outcome`
    // and `mark_sheet_acknowledged` expect.
    return journal.attempts.size() - 1;
}

Status record_sheet_outcome(platform::FileSystem& files, Journal& journal,
                            const std::filesystem::path& folder, std::size_t attempt,
                            const SheetPreparation& preparation, const state::StoredPreset& current,
                            bool submitted) {
    // `at` throws on an index outside the list, so pass only the one answered for this same loaded
    // journal.
    PrintAttempt& outcome = journal.attempts.at(attempt);
    outcome.status = submitted ? "submitted" : "uncertain";
    outcome.message = std::string(submitted ? sheet_submitted_message : sheet_uncertain_message);
    // Kept as a result instead of returned through TRY, so that a refusal also reaches the warning
    // added below.
    Result<Item*> item = ensure_item(journal, preparation, current);
    if (item) {
        (*item)->status = outcome.status;
        (*item)->message = outcome.message;
        (*item)->download_sha256 = preparation.digest;
        (*item)->preset_name = current.preset.name;
    }
    // The save is tried only when the item was found. Either error gets the warning sentence, also
    // with `submitted` false, because that outcome is uncertain and not a proof that nothing was
    // printed.
    Status saved = item ? journal.save(files, folder) : Status(fail(std::move(item).error()));
    if (!saved)
        return fail(std::move(saved).error() + std::string(sent_maybe_sentence));
    return {};
}

void mark_sheet_acknowledged(Journal& journal, std::size_t attempt) {
    PrintAttempt& acknowledged = journal.attempts.at(attempt);
    acknowledged.acknowledged = true;
    // The item may be gone from the journal; then the attempt alone is marked. The status and
    // message of both stay as they were.
    if (Item* item = item_of(journal, acknowledged.source_key))
        item->acknowledged = true;
}

}  // namespace live_events
