/*
 * Finds the queued records of a folder while parsing only files that changed since they were last
 * read. A scan stats each candidate file and compares it with the entry remembered under its name;
 * a mismatch rebuilds that entry from the file. The entries and the scan counter carry over
 * between calls with no lock here, so scans of one index must not overlap.
 */
#include "assistant/journal_index.hpp"

#include <dirent.h>

#include <algorithm>
#include <memory>

#include "json/tree.hpp"
#include "platform/file_read.hpp"

namespace assistant {

namespace {

bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

// A new entry is all zeros, so a name seen for the first time fails this test and gets read.
bool JournalIndex::same_file(const Entry& entry, const struct stat& metadata) {
    return entry.inode == metadata.st_ino && entry.size == metadata.st_size &&
           same_time(entry.modified, metadata.st_mtim) &&
           same_time(entry.changed, metadata.st_ctim);
}

JournalIndex::Entry JournalIndex::read_entry(const std::filesystem::path& path,
                                             const struct stat& metadata) {
    Entry entry;
    // These come from the stat made before the read: a file replaced in between fails the next
    // comparison and is read again. They are also set before the early returns, so an unreadable
    // or malformed file is remembered as not queued until it changes.
    entry.inode = metadata.st_ino;
    entry.size = metadata.st_size;
    entry.modified = metadata.st_mtim;
    entry.changed = metadata.st_ctim;
    const platform::FileContent content = platform::read_whole_file(path);
    if (content.error_number != 0)
        return entry;
    const auto record = json::parse_tree(content.bytes);
    if (!record || !record->is_object())
        return entry;
    const auto status = record->find("status");
    const auto preset = record->find("presetId");
    const auto created = record->find("createdAt");
    entry.queued = status != record->end() && *status == "queued" && preset != record->end() &&
                   preset->is_string();
    if (entry.queued)
        entry.preset_id = preset->get<std::string>();
    if (created != record->end() && created->is_number_unsigned())
        entry.created_at = created->get<std::uint64_t>();
    return entry;
}

std::vector<QueuedRecord> JournalIndex::queued(const std::filesystem::path& folder,
                                               const std::vector<std::string>& allowed) {
    ++scan_;
    std::vector<QueuedRecord> found;
    // Plain readdir and fstatat: this runs four times a second over every record.
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
    // A folder that cannot be opened gives an empty list and leaves the remembered entries as they
    // are.
    if (!listing)
        return found;
    while (const dirent* item = ::readdir(listing.get())) {
        const std::string name = item->d_name;
        struct stat metadata {};
        if (!name.ends_with(".json") || name.starts_with('.') ||
            ::fstatat(::dirfd(listing.get()), item->d_name, &metadata, 0) != 0)
            continue;
        Entry& entry = entries_[name];
        if (!same_file(entry, metadata))
            entry = read_entry(folder / name, metadata);
        entry.scan = scan_;
        if (entry.queued &&
            std::find(allowed.begin(), allowed.end(), entry.preset_id) != allowed.end())
            found.push_back(QueuedRecord{folder / name, entry.created_at});
    }
    // Entries not stamped by this scan belong to files that are gone, so the map does not outgrow
    // the folder.
    std::erase_if(entries_, [this](const auto& item) { return item.second.scan != scan_; });
    return found;
}

}  // namespace assistant
