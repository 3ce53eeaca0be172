/*
 * Takes polled sheets into the journal and marks items as being submitted. A poll is checked in
 * full, against the journal and against itself, before an item is added, so a refused poll leaves
 * the items as they were. These functions change the journal in memory only; the caller must save
 * after begin_submission and before printing for the receipt to survive a crash.
 */
#include "live_events/intake.hpp"

#include <algorithm>
#include <string>
#include <tuple>
#include <unordered_map>

#include "state/ids.hpp"

namespace live_events {

namespace {

constexpr std::string_view changed_sheet_text =
    "Server changed an immutable sheet ID. Watching paused for review.";

// What a sheet id must always come with.
bool same_immutable_fields(const Sheet& a, const Sheet& b) {
    return std::tie(a.file_name, a.sha256, a.bytes, a.copies, a.created_at) ==
           std::tie(b.file_name, b.sha256, b.bytes, b.copies, b.created_at);
}

Item new_item(std::string item_key, std::string_view event_id, Sheet sheet,
              std::string_view preset_name, bool exclude) {
    Item item;
    item.key = std::move(item_key);
    item.event_id = std::string(event_id);
    item.sheet = std::move(sheet);
    // An excluded sheet is stored all the same, so that its key is known and a later poll does not
    // queue it.
    item.status = exclude ? "skipped" : "queued";
    item.message = std::string(exclude ? excluded_message : queued_message);
    item.preset_name = std::string(preset_name);
    item.created_at = state::now_ms();
    return item;
}

}  // namespace

Status Journal::ingest(std::string_view event_id, std::vector<Sheet> sheets,
                       std::string_view preset_name, bool exclude) {
    TRY(state::validate_id(event_id));
    // Keys are unique among loaded items, so one index answers both "known" and "with what".
    std::unordered_map<std::string, const Sheet*> known;
    known.reserve(items.size() + sheets.size());
    for (const Item& item : items)
        known.emplace(item.key, &item.sheet);

    std::vector<std::string> keys;
    keys.reserve(sheets.size());
    std::unordered_map<std::string, const Sheet*> polled;
    polled.reserve(sheets.size());
    for (const Sheet& sheet : sheets) {
        TRY(validate(sheet));
        std::string item_key = key(event_id, sheet.id);
        // The same sheet may appear twice in one poll if its immutable fields agree; it is
        // compared with its first appearance and stored once.
        const auto [earlier, first] = polled.emplace(item_key, &sheet);
        if (!first && !same_immutable_fields(*earlier->second, sheet))
            return fail(std::string(changed_sheet_text));
        if (const auto stored = known.find(item_key);
            stored != known.end() && !same_immutable_fields(*stored->second, sheet))
            return fail(std::string(changed_sheet_text));
        keys.push_back(std::move(item_key));
    }

    // This can move the items and leave the pointers in `known` dangling, so from here on only its
    // keys are used.
    items.reserve(items.size() + sheets.size());
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        // One emplace both tests and records the key, which skips stored sheets and repeats within
        // this poll alike.
        if (!known.emplace(keys[i], nullptr).second)
            continue;
        items.push_back(
            new_item(std::move(keys[i]), event_id, std::move(sheets[i]), preset_name, exclude));
    }
    return {};
}

Status ingest_poll(Journal& journal, std::string_view event_id, std::vector<Sheet> sheets,
                   std::string_view preset_name) {
    const bool first_poll = std::find(journal.watched.begin(), journal.watched.end(), event_id) ==
                            journal.watched.end();
    const bool include_existing = journal.config && journal.config->include_existing;
    TRY(journal.ingest(event_id, std::move(sheets), preset_name, first_poll && !include_existing));
    // Recorded only after the intake succeeded. Had a refused first poll been recorded, the next
    // one would no longer count as first and would queue the sheets meant to be excluded. An empty
    // first poll is recorded too, so sheets that arrive later are queued.
    if (first_poll)
        journal.watched.emplace_back(event_id);
    return {};
}

std::size_t begin_submission(Journal& journal, std::size_t item, std::size_t group_size) {
    Item& submitted = journal.items[item];
    if (journal.config) {
        journal.config->last_event = submitted.event_id;
        // In a group of 3 the counter runs 0, 1, 2, 0.
        journal.config->next = (journal.config->next + 1) % group_size;
    }
    submitted.status = "submitting";
    submitted.message = std::string(submitting_message);
    // The receipt copies the item's status, so it is made after the change to "submitting"; a
    // receipt marked "queued" would be refused by check_attempts on the next load.
    journal.attempts.push_back(PrintAttempt::from_item(submitted, state::unique_id("attempt")));
    return journal.attempts.size() - 1;
}

}  // namespace live_events
