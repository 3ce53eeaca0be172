/*
 * Takes a submitted journal entry to archived in steps that a later call can pick up. `archive`
 * checks that both folders are still the stored ones, then `place_copy` commits a destination,
 * writes the spool copy under a temporary name, compares its digest and renames it into place.
 * `remove_unchanged_source` then moves the incoming file aside, checks it again and deletes it or
 * puts it back. The recorded destination and the fixed recover name link an interrupted call to
 * the next one.
 */
#include "automation/archive.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <span>
#include <system_error>

#include "automation/commit.hpp"
#include "automation/freeze.hpp"
#include "automation/stamp.hpp"
#include "platform/file_descriptor.hpp"
#include "platform/system_error.hpp"
#include "platform/unicode_lossy.hpp"
#include "state/ids.hpp"

namespace automation {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMovedText =
    "An automation folder moved or was replaced by a link. Restore the original folder before "
    "archiving.";
constexpr std::string_view kUnavailableText = "The archive folder is no longer available.";
constexpr std::string_view kArchivedText =
    "Archived after submission to the operating system. Physical printing is not confirmed.";
constexpr std::size_t kNumberedNames = 1000;

// Nothing at all at the path, links not followed.
bool absent(const std::string& path) {
    struct stat metadata {};
    // Any error but ENOENT gives false, so a name that cannot be checked counts as taken and is
    // not chosen.
    return ::lstat(path.c_str(), &metadata) != 0 && errno == ENOENT;
}

bool exists_at(const std::string& path) {
    struct stat metadata {};
    return ::lstat(path.c_str(), &metadata) == 0;
}

bool is_directory(const std::string& path) {
    struct stat metadata {};
    return ::lstat(path.c_str(), &metadata) == 0 && S_ISDIR(metadata.st_mode);
}

::Status unchanged_folder(const std::string& stored) {
    std::error_code error;
    const fs::path canonical = fs::canonical(stored, error);
    if (error)
        return fail(platform::system_error_text(error.value()));
    // A stored path /a/sent that has become a link to /b/sent resolves to /b/sent and is refused
    // here; a missing folder has already failed in `canonical`.
    if (canonical.string() != stored)
        return fail(std::string(kMovedText));
    return {};
}

// Decides by content, not by status: a destination that was committed but never written, or cannot
// be read, gives false and the copy is made again.
bool archived_already(const Entry& entry) {
    if (!entry.archive_destination)
        return false;
    const Result<std::string> digest = digest_file(*entry.archive_destination);
    return digest && *digest == entry.sha256;
}

::Status errno_status(int error) {
    if (error != 0)
        return fail(platform::system_error_text(error));
    return {};
}

// Copies every byte of `from` into the new file `to_fd`.
::Status copy_bytes(platform::FileSystem& files, const platform::UniqueFd& from, int to_fd) {
    return errno_status(platform::read_blocks(
        from, [&](std::span<const std::uint8_t> block) { return files.write_all(to_fd, block); }));
}

::Status write_temporary(platform::FileSystem& files, const platform::UniqueFd& spool_fd,
                         const std::string& temporary) {
    const platform::NewFile created = files.create_new(temporary);
    if (created.fd < 0)
        return errno_status(created.error);
    ::Status copied = copy_bytes(files, spool_fd, created.fd);
    if (copied)
        copied = errno_status(files.flush(created.fd));
    // Closed whatever happened before, so the descriptor does not leak. A copy or flush error is
    // reported ahead of a close error, and a close error alone still fails the copy.
    const int closed = files.close(created.fd);
    if (!copied)
        return copied;
    return errno_status(closed);
}

::Status copy_to_destination(platform::FileSystem& files, const Entry& entry,
                             const std::string& spool, const std::string& temporary) {
    const platform::UniqueFd spool_fd = TRY(open_regular(spool));
    TRY(write_temporary(files, spool_fd, temporary));
    // Reads the written file back and compares it before the rename, so bytes that differ from the
    // submitted artwork do not get the final name.
    if (TRY(digest_file(temporary)) != entry.sha256)
        return fail("Archive copy did not match the submitted artwork.");
    return exclusive_rename(files, temporary, *entry.archive_destination);
}

::Status place_copy(platform::FileSystem& files, const fs::path& data_dir, Journal& journal,
                    std::size_t index, Controller& controller) {
    Entry entry = journal.entries[index];
    const std::string spool = entry.spool(data_dir).string();
    if (TRY(digest_file(spool)) != entry.sha256)
        return fail(
            "The frozen submitted copy is missing or changed. Keep the incoming artwork and review "
            "the archive manually.");
    // A destination recorded by an interrupted call is used again while nothing is there. If
    // something is there, `archived_already` did not find the right content in it, so another name
    // is chosen instead of replacing it.
    if (!entry.archive_destination || !absent(*entry.archive_destination))
        entry.archive_destination = TRY(unused_destination(entry));
    entry.status = Status::Archiving;
    entry.message =
        "Submitted to the operating system; saving the submitted artwork to the sent folder.";
    journal.entries[index] = entry;
    // The destination must be on disk before the copy appears: after a crash past the rename,
    // `archived_already` finds the file through it. Otherwise the next call would make a second
    // copy under a numbered name.
    TRY(commit(files, data_dir, journal, controller));

    const std::string temporary =
        (fs::path(entry.sent_folder) / ("." + state::unique_id("corvanta-archive") + ".partial"))
            .string();
    ::Status copied = copy_to_destination(files, entry, spool, temporary);
    // After a successful rename this name is already gone; after a failure this clears the partial
    // file. Its result is dropped so that `copied` is what the caller sees.
    files.remove(temporary);
    return copied;
}

std::string displayed(const std::string& path) {
    return platform::lossy_utf8(path);
}

// Reached when the recover file exists, which means an earlier call stopped between moving the
// source aside and deleting or restoring it. Matching content is deleted, anything else goes back
// to the source name.
Result<std::string> finish_interrupted_removal(platform::FileSystem& files, const Entry& entry,
                                               const std::string& recover,
                                               const WriterCheck& writers) {
    if (matches_source(recover, entry, writers)) {
        TRY(errno_status(files.remove(recover)));
        if (!is_directory(entry.incoming_folder))
            return fail(std::string(kUnavailableText));
        return std::string(
            "Archived the submitted artwork; physical print completion is unverified.");
    }
    ::Status restored = exclusive_rename(files, recover, entry.source);
    // The rename fails if a new file has taken the source name meanwhile; both files then stay,
    // and the message tells where the older one is.
    if (!restored)
        return fail(
            "A changed source was preserved at " + displayed(recover) +
            ". Restore or review it manually; no file was overwritten: " + restored.error());
    if (!is_directory(entry.incoming_folder))
        return fail(std::string(kUnavailableText));
    return std::string(
        "Archived the submitted copy. Updated artwork was restored to incoming and was not "
        "removed.");
}

}  // namespace

// Bytes of the form 10xxxxxx continue a sequence and are not counted. With limit 2, "aéb" (61 C3
// A9 62) counts 61 and C3, skips A9 and cuts at 62, giving "aé".
std::string cut_code_points(const std::string& text, std::size_t limit) {
    std::size_t points = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const bool continuation = (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
        if (continuation)
            continue;
        if (points == limit)
            return text.substr(0, at);
        ++points;
    }
    return text;
}

std::string file_name(const std::string& path) {
    return platform::lossy_utf8(fs::path(path).filename().string());
}

// Tries the source's own name, then numbered ones: flyer.png with entry id e1 gives "flyer
// (e1-0).png", then "flyer (e1-1).png". The name is not reserved; `exclusive_rename` is what
// refuses one taken in the meantime.
Result<std::string> unused_destination(const Entry& entry) {
    const fs::path source(entry.source);
    if (!source.has_filename())
        return fail("Artwork filename is missing.");
    const fs::path sent(entry.sent_folder);
    const std::string plain = (sent / source.filename()).string();
    if (absent(plain))
        return plain;
    const std::string stem =
        cut_code_points(platform::lossy_utf8(source.stem().string()), kArchiveStemLimit);
    for (std::size_t n = 0; n < kNumberedNames; ++n) {
        const std::string candidate =
            (sent / (stem + " (" + entry.id + "-" + std::to_string(n) + ")." + entry.extension))
                .string();
        if (absent(candidate))
            return candidate;
    }
    return fail("Could not find a free archive filename. No existing file was overwritten.");
}

::Status sync_directory(platform::FileSystem& files, const std::string& folder) {
    if (!is_directory(folder))
        return fail(std::string(kUnavailableText));
    return errno_status(files.flush_folder(folder));
}

::Status sync_directory(const std::string& folder) {
    return sync_directory(platform::system_file_system(), folder);
}

::Status exclusive_rename(platform::FileSystem& files, const std::string& from,
                          const std::string& to) {
    const fs::path source(from);
    const fs::path target(to);
    // Parents are compared as written, without resolving links. With one shared parent, the single
    // folder flush below covers both names.
    if (!source.is_absolute() || !target.is_absolute() ||
        source.parent_path() != target.parent_path())
        return fail("Safe archive rename must remain in its validated local folder.");
    TRY(errno_status(files.rename_new(source, target)));
    return errno_status(files.flush_folder(target.parent_path()));
}

::Status exclusive_rename(const std::string& from, const std::string& to) {
    return exclusive_rename(platform::system_file_system(), from, to);
}

// Moves the source to a hidden name in the same folder and checks it there before deleting,
// because it can be replaced between a check and a delete under its own name. The recover name
// comes from the entry id, so the next call finds it again.
Result<std::string> remove_unchanged_source(platform::FileSystem& files, const Entry& entry,
                                            const WriterCheck& writers) {
    const std::string recover =
        (fs::path(entry.incoming_folder) / (".corvanta-" + entry.id + ".recover")).string();
    const std::string& source = entry.source;
    // Must come before the source check: after an interruption the source name may be empty, and
    // the recover file would be left behind under a success message.
    if (exists_at(recover))
        return finish_interrupted_removal(files, entry, recover, writers);
    if (!exists_at(source))
        return std::string(
            "Archived the submitted copy. Its original incoming file is already absent; physical "
            "print completion is unverified.");
    if (!matches_source(source, entry, writers))
        return std::string(
            "Archived the submitted copy. The incoming file changed and has been left untouched.");
    ::Status moved = exclusive_rename(files, source, recover);
    if (!moved)
        return fail("Could not remove the archived source safely: " + moved.error());
    if (!is_directory(entry.incoming_folder))
        return fail(std::string(kUnavailableText));
    // Catches a change made between the first check and the rename.
    if (matches_source(recover, entry, writers)) {
        ::Status removed = errno_status(files.remove(recover));
        if (!removed)
            return fail(
                "Submitted artwork is safely archived, but source cleanup needs attention: " +
                removed.error());
        TRY(sync_directory(files, entry.incoming_folder));
        return std::string(kArchivedText);
    }
    ::Status restored = exclusive_rename(files, recover, source);
    if (!restored)
        return fail("Changed artwork is preserved at " + displayed(recover) +
                    ". Review it manually; no file was overwritten: " + restored.error());
    TRY(sync_directory(files, entry.incoming_folder));
    return std::string("Archived the submitted copy. Changed artwork remains in incoming.");
}

Result<std::string> remove_unchanged_source(const Entry& entry) {
    return remove_unchanged_source(platform::system_file_system(), entry);
}

::Status archive(platform::FileSystem& files, const fs::path& data_dir, Journal& journal,
                 std::size_t index, Controller& controller, const WriterCheck& writers) {
    const Entry first = journal.entries[index];
    TRY(unchanged_folder(first.sent_folder));
    TRY(unchanged_folder(first.incoming_folder));
    if (!archived_already(first))
        TRY(place_copy(files, data_dir, journal, index, controller));
    // Read again, because `place_copy` replaces the entry with a new status and destination.
    const Entry entry = journal.entries[index];
    if (!is_directory(entry.sent_folder))
        return fail(std::string(kUnavailableText));
    const std::string outcome = TRY(remove_unchanged_source(files, entry, writers));
    journal.entries[index].status = Status::Archived;
    journal.entries[index].message = outcome;
    TRY(commit(files, data_dir, journal, controller));
    // Last, because until the Archived status is on disk a retry may need the spool copy. Its
    // result is ignored: the archive is complete without it.
    files.remove(entry.spool(data_dir));
    return {};
}

::Status archive(const fs::path& data_dir, Journal& journal, std::size_t index,
                 Controller& controller) {
    return archive(platform::system_file_system(), data_dir, journal, index, controller);
}

}  // namespace automation
