/*
 * Stores downloaded sheets in the account's catalog and finds verified local copies again, there
 * or in a watch folder's spool. Both stores name files by the sheet's key, so a lookup computes
 * the path or takes it from the journal and never searches a folder. A catalog copy is vouched for
 * by its manifest and a spool copy by the digest in its journal item. Each path is returned only
 * after the whole file has been read and hashed.
 */
#include "live_events/sheet_cache.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "live_events/journal.hpp"
#include "platform/crypto_sha256.hpp"
#include "platform/file_descriptor.hpp"
#include "state/atomic_write.hpp"

namespace live_events {

namespace {

constexpr std::string_view unreadable_cache_text = "Could not read the local sheet cache.";
// Eight bytes with no zero among them, so the view built from this literal covers the full
// signature.
constexpr std::string_view png_signature = "\x89PNG\r\n\x1a\n";

// What a refused sheet file answers at each step.
struct FileTexts {
    std::string_view missing;     // cannot be inspected
    std::string_view unusable;    // a link, folder, other non-regular file or over 40 MiB
    std::string_view unreadable;  // opening or reading failed, or another file took its place
};

constexpr FileTexts cached_file_texts{"Cached sheet is missing.", "Invalid local sheet cache.",
                                      "Could not read the cached sheet."};
constexpr FileTexts spool_file_texts{"This sheet is not downloaded on this Mac.",
                                     "The local sheet is unavailable.",
                                     "Could not read the local sheet."};

// The bytes of a regular file, looked at without following links.
Result<std::string> read_sheet_file(const std::filesystem::path& path, const FileTexts& texts) {
    // lstat describes a link itself, not its target, so a link fails the regular-file test below.
    struct stat seen {};
    if (::lstat(path.c_str(), &seen) != 0)
        return fail(std::string(texts.missing));
    if (!S_ISREG(seen.st_mode) || static_cast<std::uint64_t>(seen.st_size) > largest_sheet_bytes)
        return fail(std::string(texts.unusable));
    // The name may point to something else by now. O_NOFOLLOW refuses a link, O_NONBLOCK keeps the
    // open from hanging on a pipe, and matching device and inode numbers show that the opened file
    // is the one inspected.
    const platform::UniqueFd file(
        ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (file.get() < 0 || ::fstat(file.get(), &opened) != 0 || opened.st_dev != seen.st_dev ||
        opened.st_ino != seen.st_ino)
        return fail(std::string(texts.unreadable));
    // The read has its own limit because the file can grow after its size was inspected.
    platform::BytesRead read = platform::read_up_to(file, largest_sheet_bytes);
    if (read.error_number != 0)
        return fail(std::string(texts.unreadable));
    if (read.past_limit)
        return fail(std::string(texts.unusable));
    return std::move(read.bytes);
}

// The manifest's text; nothing when there is none.
Result<std::optional<std::string>> read_manifest(const std::filesystem::path& path) {
    const platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    // Only a missing manifest counts as "not cached". Other open failures fall through to the
    // error below, so a damaged store is not mistaken for an empty one.
    if (file.get() < 0 && errno == ENOENT)
        return std::optional<std::string>();
    struct stat opened {};
    if (file.get() < 0 || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
        return fail(std::string(unreadable_cache_text));
    platform::BytesRead read = platform::read_up_to(file, largest_manifest_bytes);
    if (read.error_number != 0)
        return fail(std::string(unreadable_cache_text));
    if (read.past_limit)
        return fail("Invalid sheet cache manifest.");
    return std::optional<std::string>(std::move(read.bytes));
}

// A server-managed sheet carries no digest, so its bytes must at least be of the named type.
bool named_type(std::string_view file_name, std::string_view bytes) {
    // Only the leading bytes are compared; this tells the type and does not prove that the
    // document is complete.
    if (file_name.ends_with(".pdf"))
        return bytes.starts_with("%PDF-");
    if (file_name.ends_with(".png"))
        return bytes.starts_with(png_signature);
    return false;
}

}  // namespace

// The key replaces everything before the last dot: "photo.final.pdf" under key K becomes "K.pdf".
std::string sheet_file_name(std::string_view item_key, std::string_view file_name) {
    const std::size_t dot = file_name.rfind('.');
    const std::string_view kind =
        dot == std::string_view::npos ? file_name : file_name.substr(dot + 1);
    return std::string(item_key) + "." + std::string(kind);
}

Result<std::optional<LocalSheet>> read_catalog_cache(const std::filesystem::path& account,
                                                     std::string_view event_id,
                                                     std::string_view sheet_id) {
    const std::string item_key = key(event_id, sheet_id);
    const std::filesystem::path folder = account / catalog_folder_name;
    const auto text = TRY(read_manifest(folder / (item_key + ".json")));
    if (!text)
        return std::optional<LocalSheet>();
    Result<CatalogCache> manifest = json::from_text<CatalogCache>(*text);
    if (!manifest)
        return fail("Local sheet cache is damaged.");
    // This must come before the path is built: it limits the file name's ending to pdf or png, so
    // no other text from the manifest gets into the path.
    TRY(validate(manifest->sheet));
    // The manifest was found by a key made from the requested ids, but its content could still
    // describe another sheet.
    if (manifest->sheet.id != sheet_id)
        return fail("Cached sheet identity does not match.");
    std::filesystem::path file = folder / sheet_file_name(item_key, manifest->sheet.file_name);
    const std::string bytes = TRY(read_sheet_file(file, cached_file_texts));
    // The manifest's own digest is used, not the sheet's, which is empty for a server-managed
    // sheet.
    if (platform::sha256_hex(bytes) != manifest->sha256)
        return fail("Cached sheet changed. Not printed.");
    return std::optional<LocalSheet>(LocalSheet{std::move(manifest->sheet), std::move(file)});
}

Result<LocalSheet> store_catalog_cache(const std::filesystem::path& account,
                                       std::string_view event_id, Sheet sheet,
                                       std::string_view bytes) {
    TRY(validate(sheet));
    constexpr std::string_view mismatch_text = "Sheet checksum or length mismatch.";
    // validate does not limit the length of a server-managed sheet, so the limit is applied here
    // to both kinds.
    if (bytes.size() > largest_sheet_bytes)
        return fail(std::string(mismatch_text));
    if (sheet.server_managed && !named_type(sheet.file_name, bytes))
        return fail("Invalid downloaded PDF/PNG.");
    if (!sheet.server_managed && !verified_bytes(sheet, bytes))
        return fail(std::string(mismatch_text));
    const std::string item_key = key(event_id, sheet.id);
    const std::filesystem::path folder = account / catalog_folder_name;
    // Built before the sheet is moved into the manifest, since it needs the sheet's file name.
    std::filesystem::path file = folder / sheet_file_name(item_key, sheet.file_name);
    // The manifest is what makes a copy count as cached, so it is written last. If the first store
    // of a sheet stops between the two writes, the file has no manifest and reads as not cached.
    // If a replacement stops there, the old manifest no longer matches different new bytes, and
    // reading refuses them.
    TRY(state::atomic_write(file, bytes));
    CatalogCache manifest{std::move(sheet), platform::sha256_hex(bytes)};
    TRY(state::atomic_write(folder / (item_key + ".json"), json::to_compact(manifest)));
    return LocalSheet{std::move(manifest.sheet), std::move(file)};
}

Result<std::filesystem::path> local_thumbnail_source(const std::filesystem::path& watch_folder,
                                                     std::string_view item_key) {
    const Journal journal = TRY(Journal::load(watch_folder));
    // The requested key is only compared with known items, so a key the journal does not hold
    // never becomes part of a path.
    const auto item = std::find_if(journal.items.begin(), journal.items.end(),
                                   [&](const Item& known) { return known.key == item_key; });
    if (item == journal.items.end())
        return fail("This sheet is not in this account\u2019s local history.");
    std::filesystem::path file =
        watch_folder / spool_folder_name / sheet_file_name(item->key, item->sheet.file_name);
    const std::string bytes = TRY(read_sheet_file(file, spool_file_texts));
    // An item without a recorded digest is refused even when its file exists, because nothing
    // could confirm the bytes. A missing file has already been reported by the read above with its
    // own text.
    if (!item->download_sha256 || *item->download_sha256 != platform::sha256_hex(bytes))
        return fail("The local sheet changed. Preview is unavailable.");
    return file;
}

}  // namespace live_events
