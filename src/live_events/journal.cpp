/*
 * Loads and saves the event queue and the print history, two JSON files in one folder. Loading
 * parses both, checks the items, adds receipts for finished items that have none, checks the
 * attempts, and finally uses the receipts to hold back queued items. Each step relies on the ones
 * before it, and the repairs stay in memory until a save. Throughout, a submission with an unknown
 * outcome becomes "uncertain" and is not queued again, because a second try could print the sheet
 * twice.
 */
#include "live_events/journal.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <span>
#include <unordered_set>

#include "platform/file_descriptor.hpp"
#include "platform/system_error.hpp"
#include "state/atomic_write.hpp"
#include "state/ids.hpp"

namespace live_events {

namespace {

constexpr std::string_view damaged_journal_text = "Event queue is damaged; preserved for review.";
constexpr std::string_view invalid_journal_text = "Invalid event queue; preserved for review.";
constexpr std::string_view damaged_history_text = "Print history is damaged; preserved for review.";
constexpr std::string_view invalid_history_text =
    "Invalid print-attempt history; preserved for review.";

constexpr std::string_view interrupted_item_text =
    "Submission interrupted. Check the system print queue before manually reprinting; no "
    "automatic retry.";
constexpr std::string_view interrupted_attempt_text =
    "Submission interrupted. Check the system print queue before deliberately reprinting; no "
    "automatic retry.";
constexpr std::string_view earlier_receipt_text =
    "An earlier submission receipt exists. Check the system print queue; no automatic retry.";

// The file as it is stored: `attempts` is read from files written before the attempt history had
// its own file, and never written.
struct StoredJournal {
    std::uint32_t version = 1;
    std::vector<Item> items;
    std::optional<std::vector<PrintAttempt>> attempts;
    std::vector<std::string> watched;
    std::optional<Config> config;
};

struct AttemptJournal {
    std::uint32_t version = 1;
    std::vector<PrintAttempt> items;
};

}  // namespace

}  // namespace live_events

template <>
struct json::Record<live_events::StoredJournal> {
    static constexpr std::string_view name = "Journal";
    static auto fields() {
        using J = live_events::StoredJournal;
        // Since save passes no attempts, omitted_when_absent keeps that key out of the queue files
        // it writes.
        return std::tuple{
            json::required("version", &J::version), json::required("items", &J::items),
            json::optional("attempts", &J::attempts).omitted_when_absent(),
            json::defaulted("watched", &J::watched), json::optional("config", &J::config)};
    }
};

template <>
struct json::Record<live_events::AttemptJournal> {
    static constexpr std::string_view name = "AttemptJournal";
    static auto fields() {
        using A = live_events::AttemptJournal;
        return std::tuple{json::required("version", &A::version),
                          json::required("items", &A::items)};
    }
};

namespace live_events {

namespace {

// The whole file, nothing when it does not exist. Opened without blocking and only as a regular
// file, so a FIFO or device in its place fails like an unreadable file instead of hanging.
Result<std::optional<std::string>> read_journal_file(const std::filesystem::path& path) {
    const platform::UniqueFd descriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!descriptor.ok()) {
        // A missing file gives an empty optional, unlike an empty file, which gives an empty
        // string that goes on to the parser.
        if (errno == ENOENT)
            return std::optional<std::string>();
        return fail(platform::last_system_error_text());
    }
    struct stat info {};
    int error_number = 0;
    std::string bytes;
    if (::fstat(descriptor.get(), &info) != 0) {
        // Copied at once, because a later call may overwrite errno. The branches meet below, where
        // 0 means that the bytes were read.
        error_number = errno;
    } else if (!S_ISREG(info.st_mode)) {
        error_number = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    } else {
        platform::BytesRead read =
            platform::read_up_to(descriptor, std::numeric_limits<std::size_t>::max());
        error_number = read.error_number;
        bytes = std::move(read.bytes);
    }
    if (error_number != 0)
        return fail(platform::system_error_text(error_number));
    return std::optional<std::string>(std::move(bytes));
}

// Leaves the file alone when it already holds these bytes. A file that is missing or cannot be
// read counts as changed, so the write is still attempted and its result is what the caller sees.
Status write_when_changed(platform::FileSystem& files, const std::filesystem::path& path,
                          const std::string& bytes) {
    const Result<std::optional<std::string>> stored = read_journal_file(path);
    if (stored && stored.value() && *stored.value() == bytes)
        return {};
    return state::atomic_write(
        files, path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Without a history file the attempts that came from the queue file stay in place; an existing
// history file replaces them entirely, so the queue file has to be read first.
Status read_attempts_file(const std::filesystem::path& folder, Journal& journal) {
    const auto bytes = TRY(read_journal_file(folder / attempts_file_name));
    if (!bytes)
        return {};
    Result<AttemptJournal> history = json::from_text<AttemptJournal>(*bytes);
    if (!history)
        return fail(std::string(damaged_history_text));
    if (history->version != 1)
        return fail("Unsupported print history version.");
    journal.attempts = std::move(history->items);
    return {};
}

bool known_item_status(std::string_view status) {
    static constexpr std::string_view statuses[] = {
        "queued", "skipped", "submitting", "submitted", "uncertain", "failed", "simulated"};
    return std::find(std::begin(statuses), std::end(statuses), status) != std::end(statuses);
}

// Narrower than the item statuses: a receipt begins with a submission, so "queued", "skipped" and
// "simulated" are refused.
bool known_attempt_status(std::string_view status) {
    return status == "submitting" || status == "submitted" || status == "uncertain" ||
           status == "failed";
}

Status check_items(std::vector<Item>& items) {
    std::unordered_set<std::string> keys;
    keys.reserve(items.size());
    for (Item& item : items) {
        TRY(validate(item.sheet));
        TRY(state::validate_id(item.event_id));
        // The key is rebuilt from the event and sheet ids and must equal the stored one, because
        // intake recognises known sheets by it. A failed insert means that two items share a key.
        if (item.key != key(item.event_id, item.sheet.id) || !keys.insert(item.key).second ||
            !known_item_status(item.status))
            return fail(std::string(invalid_journal_text));
        // A stored "submitting" has no recorded outcome: the sheet may or may not have reached the
        // print queue. Going back to "queued" could print it again.
        if (item.status == "submitting") {
            item.status = "uncertain";
            item.message = interrupted_item_text;
        }
    }
    return {};
}

// Gives each finished item without a receipt one built from the item itself. It runs after
// check_items, so interrupted items already count as "uncertain" and keys are unique, which limits
// each item to one new receipt. Once saved, that receipt's source key is found here and no second
// one is added.
void add_legacy_attempts(Journal& journal) {
    std::unordered_set<std::string> recorded;
    for (const PrintAttempt& attempt : journal.attempts)
        recorded.insert(attempt.source_key);
    for (const Item& item : journal.items) {
        const bool finished =
            item.status == "failed" || item.status == "submitted" || item.status == "uncertain";
        // The id follows from the key alone, so loading again without a save yields the same id.
        if (finished && !recorded.contains(item.key))
            journal.attempts.push_back(PrintAttempt::from_item(item, "legacy-" + item.key));
    }
}

Status check_attempts(std::vector<PrintAttempt>& attempts) {
    std::unordered_set<std::string> ids;
    ids.reserve(attempts.size());
    for (PrintAttempt& attempt : attempts) {
        TRY(state::validate_id(attempt.id));
        TRY(validate(attempt.sheet));
        TRY(state::validate_id(attempt.event_id));
        // Only attempt ids must be unique; source keys may repeat, since one sheet can have
        // several attempts. Copies run from 1 to 99, so 0 and 100 are both refused.
        if (!ids.insert(attempt.id).second ||
            attempt.source_key != key(attempt.event_id, attempt.sheet.id) || attempt.copies < 1 ||
            attempt.copies > 99 || !known_attempt_status(attempt.status))
            return fail(std::string(invalid_history_text));
        if (attempt.status == "submitting") {
            attempt.status = "uncertain";
            attempt.message = interrupted_attempt_text;
        }
    }
    return {};
}

// Catches a history file that is ahead of the queue file. Say a save stored a "submitting" receipt
// and stopped before the queue was written: check_attempts has turned the receipt into
// "uncertain", the item still says "queued", and here it becomes "uncertain" as well. It must
// therefore run after check_attempts.
void mark_receipted_items(Journal& journal) {
    std::unordered_set<std::string> receipted;
    for (const PrintAttempt& attempt : journal.attempts) {
        // A "failed" receipt does not count, so a queued sheet whose attempts all failed can be
        // tried again.
        if (attempt.status == "submitted" || attempt.status == "uncertain")
            receipted.insert(attempt.source_key);
    }
    for (Item& item : journal.items) {
        if (item.status == "queued" && receipted.contains(item.key)) {
            item.status = "uncertain";
            item.message = earlier_receipt_text;
        }
    }
}

}  // namespace

// Takes a snapshot: later changes to the item do not reach the receipt. The creation time is the
// item's own, from when it was taken in, not the moment of submission.
PrintAttempt PrintAttempt::from_item(const Item& item, std::string id) {
    return PrintAttempt{.id = std::move(id),
                        .source_key = item.key,
                        .event_id = item.event_id,
                        .sheet = item.sheet,
                        .preset_name = item.preset_name,
                        .copies = item.sheet.copies,
                        .status = item.status,
                        .message = item.message,
                        .created_at = item.created_at,
                        .acknowledged = item.acknowledged,
                        .printer_id = item.printer_id,
                        .printer_name = item.printer_name};
}

// A folder with neither file loads as an empty journal. Damage, an unsupported version or an
// invalid entry fails the load, and nothing on disk is changed.
Result<Journal> Journal::load(const std::filesystem::path& folder) {
    const auto bytes = TRY(read_journal_file(folder / journal_file_name));
    Journal journal;
    if (bytes) {
        Result<StoredJournal> stored = json::from_text<StoredJournal>(*bytes);
        if (!stored)
            return fail(std::string(damaged_journal_text));
        if (stored->version != 1)
            return fail("Unsupported event queue version.");
        if (stored->config)
            TRY(validate_events(stored->config->events()));
        journal.items = std::move(stored->items);
        journal.attempts = std::move(stored->attempts).value_or(std::vector<PrintAttempt>{});
        journal.watched = std::move(stored->watched);
        journal.config = std::move(stored->config);
    }
    TRY(read_attempts_file(folder, journal));
    TRY(check_items(journal.items));
    add_legacy_attempts(journal);
    TRY(check_attempts(journal.attempts));
    mark_receipted_items(journal);
    return journal;
}

Status Journal::save(const std::filesystem::path& folder) const {
    return save(platform::system_file_system(), folder);
}

Status Journal::save(platform::FileSystem& files, const std::filesystem::path& folder) const {
    const AttemptJournal history{.version = version, .items = attempts};
    // The history goes first, and its failure stops the save. The queue file is rewritten without
    // attempts, so if it went first and the second write failed, attempts held only in an older
    // queue file would be lost.
    TRY(write_when_changed(files, folder / attempts_file_name, json::to_pretty(history)));
    const StoredJournal stored{.version = version,
                               .items = items,
                               .attempts = std::nullopt,
                               .watched = watched,
                               .config = config};
    return write_when_changed(files, folder / journal_file_name, json::to_pretty(stored));
}

}  // namespace live_events
