/*
 * Loads, checks and saves the journal, and derives claims and activity rows from its entries. load
 * returns an empty journal when no file exists, otherwise one that passed check_loaded, so later
 * code can rely on the rules in valid_entry. recover changes statuses in memory only; a save has
 * to follow for them to last. save writes the whole journal through atomic_write each time.
 */
#include "automation/journal.hpp"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <unordered_set>

#include "automation/path_rules.hpp"
#include "platform/file_read.hpp"
#include "platform/system_error.hpp"
#include "platform/utf8.hpp"
#include "state/atomic_write.hpp"
#include "state/ids.hpp"

namespace automation {
namespace {

constexpr std::uint64_t kLatestCreatedAt = 8'640'000'000'000'000;
// Counted in bytes, so a message with non-ASCII letters reaches the limit with fewer characters.
constexpr std::size_t kLongestMessage = 20'000;

bool hexadecimal_digest(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](unsigned char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// The source must lie directly in its incoming folder: with /in, the file /in/a.pdf passes and
// /in/sub/a.pdf does not. parent_is also compares absoluteness, so an absolute source implies an
// absolute incoming folder. The extension becomes part of the spool file name, and only the two
// exact lowercase values pass.
bool valid_entry(const Entry& entry) {
    return state::valid_id(entry.id) && is_absolute(entry.source) &&
           parent_is(entry.source, entry.incoming_folder) && is_absolute(entry.sent_folder) &&
           !same_path(entry.incoming_folder, entry.sent_folder) &&
           (entry.extension == "pdf" || entry.extension == "png") &&
           hexadecimal_digest(entry.sha256) &&
           (!entry.archive_destination ||
            parent_is(*entry.archive_destination, entry.sent_folder)) &&
           entry.created_at <= kLatestCreatedAt && entry.message.size() <= kLongestMessage;
}

::Status check_loaded(const Journal& journal) {
    if (journal.version != 1)
        return fail("Unsupported automation history version. Automated printing cannot start.");
    if (journal.next_printer > 2 || journal.rotation_ids.size() > 3)
        return fail("Invalid saved printer rotation. History has been preserved.");
    std::unordered_set<std::string_view> ids;
    ids.reserve(journal.entries.size());
    for (const Entry& entry : journal.entries) {
        // insert reports false for an id seen before; two entries sharing an id and extension
        // would name the same spool file. One bad entry refuses the whole journal instead of being
        // skipped, as a skipped entry would lose its claim. The set holds views into the entries,
        // which stay unchanged during the loop.
        if (!valid_entry(entry) || !ids.insert(entry.id).second) {
            return fail(
                "Automation history contains an invalid entry. Automated printing cannot start; "
                "the file has been preserved.");
        }
    }
    return {};
}

// Paths come from the file system as bytes; the journal is JSON text and keeps them exactly or
// not at all.
bool paths_are_text(const Journal& journal) {
    const auto text = [](std::string_view path) { return platform::is_utf8(path); };
    if (journal.config &&
        !(text(journal.config->incoming_folder) && text(journal.config->sent_folder))) {
        return false;
    }
    return std::all_of(journal.entries.begin(), journal.entries.end(), [&](const Entry& entry) {
        return text(entry.source) && text(entry.incoming_folder) && text(entry.sent_folder) &&
               (!entry.archive_destination || text(*entry.archive_destination));
    });
}

}  // namespace

std::filesystem::path Entry::spool(const std::filesystem::path& data_dir) const {
    return data_dir / "automation-spool" / (id + "." + extension);
}

Activity Entry::activity() const {
    return Activity{.copies = copies,
                    .file_path = source,
                    .id = id,
                    .file_name = std::string(last_component(source)),
                    .preset_name = preset_name,
                    .printer_name = printer_name,
                    .status = status,
                    .message = message,
                    .created_at = created_at};
}

Result<Journal> Journal::load(const std::filesystem::path& data_dir) {
    const platform::FileContent content = platform::read_whole_file(data_dir / kJournalFileName);
    // Only a missing file counts as a fresh start. Treating another read error that way would
    // forget the claims, and the next save would replace the history.
    if (content.error_number == ENOENT)
        return Journal{};
    if (content.error_number != 0) {
        return fail("Could not read automation history: " +
                    platform::system_error_text(content.error_number));
    }
    Result<Journal> journal = json::from_text<Journal>(content.bytes);
    if (!journal) {
        return fail(
            "Automation history is damaged; it has been preserved. Automated printing cannot "
            "start: " +
            journal.error());
    }
    TRY(check_loaded(*journal));
    return journal;
}

::Status Journal::save(platform::FileSystem& files, const std::filesystem::path& data_dir) const {
    // Checked before anything is written, so a path that cannot be stored leaves the journal on
    // disk as it was.
    if (!paths_are_text(*this))
        return fail("path contains invalid UTF-8 characters");
    const std::string bytes = json::to_pretty(*this);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return state::atomic_write(files, data_dir / kJournalFileName,
                               std::span<const std::uint8_t>(data, bytes.size()));
}

::Status Journal::save(const std::filesystem::path& data_dir) const {
    return save(platform::system_file_system(), data_dir);
}

// Meant for a journal just loaded, when no work is in progress: an entry really being prepared or
// submitted would be marked as interrupted too. The other statuses stay as they are, so a second
// call returns false.
bool Journal::recover() {
    bool changed = false;
    for (Entry& entry : entries) {
        if (entry.status == Status::Preparing) {
            entry.status = Status::Failed;
            entry.message =
                "Preparation was interrupted before submission. The file remains in incoming; use "
                "Manual to review and print. It will not be retried automatically.";
            changed = true;
        } else if (entry.status == Status::Submitting) {
            // Whether the job reached the queue cannot be told from the entry, so it becomes
            // Uncertain and not Failed.
            entry.status = Status::Uncertain;
            entry.message =
                "The app stopped during submission. Check the system print queue and the printer "
                "before printing this file manually; it will not be retried automatically.";
            changed = true;
        }
    }
    return changed;
}

// The same path with the same content counts as claimed whatever its stamp, until the entry is
// Archived; after that the stamp must match too. So a file that failed is not claimed again by
// merely being saved anew, while an archived a.pdf put back with the same bytes but a new stamp is
// a new claim.
bool Journal::already_claimed(const FrozenFile& frozen) const {
    return std::any_of(entries.begin(), entries.end(), [&](const Entry& entry) {
        return same_path(entry.source, frozen.source_path) && entry.sha256 == frozen.sha256 &&
               (entry.status != Status::Archived || entry.stamp == frozen.stamp);
    });
}

std::vector<Activity> Journal::newest_activity() const {
    std::vector<Activity> rows;
    // Entries are in claim order, so the newest are at the end. With 250 entries the count is 100
    // and the rows come from index 249 down to 150; with 3, the minimum keeps the end iterator in
    // range.
    const std::size_t count = std::min(entries.size(), kPublishedActivity);
    rows.reserve(count);
    for (auto entry = entries.rbegin();
         entry != entries.rbegin() + static_cast<std::ptrdiff_t>(count); ++entry)
        rows.push_back(entry->activity());
    return rows;
}

}  // namespace automation
