/*
 * Returns a sheet's preview from disk, or renders and stores it first. The sheet's SHA-256 names
 * the cache file, so equal content under two paths shares one entry and changed content gets a new
 * one. Lookup, rendering and writing all happen under one lock, which makes a second request for
 * the same sheet wait and then find the finished file.
 */
#include "native/sheet_thumbnail_cache.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "native/records/validate_thumbnail_png.hpp"
#include "native/thumbnail.hpp"
#include "platform/async_lock.hpp"
#include "platform/crypto_sha256.hpp"
#include "platform/file_descriptor.hpp"
#include "platform/system_error.hpp"
#include "platform/unicode_lossy.hpp"
#include "state/atomic_write.hpp"

namespace native {
namespace {

// The static local gives all calls in the process the same lock, so renders of different sheets
// also take turns.
platform::AsyncLock& render_lock() {
    static platform::AsyncLock lock;
    return lock;
}

using Descriptor = platform::UniqueFd;

// The key is the sheet's content. A downloaded sheet can be large, so it is hashed as it is read
// rather than held in memory.
Result<std::string> sheet_digest(const std::filesystem::path& sheet) {
    // O_NONBLOCK keeps the open from waiting for a writer if the path names a FIFO.
    const Descriptor file(::open(sheet.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0)
        return fail("Could not read the local sheet.");
    const Result<platform::Sha256Digest> digest = platform::sha256_of_file(file.get());
    if (!digest)
        return fail("Could not read the local sheet.");
    return platform::to_hex(*digest);
}

// Any stat failure counts as absent and leads to a render.
bool cache_file_present(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Treats the stored file as unchecked input: its type, size, JSON and PNG content are all tested
// again before the preview is returned.
Result<ArtworkPreview> read_cached_preview(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return fail(platform::last_system_error_text());
    if (!S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > max_cached_preview_bytes)
        return fail("Invalid cached preview.");
    // The path can change after lstat, so O_NOFOLLOW refuses a link put there since, and
    // O_NONBLOCK avoids hanging on a FIFO.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (file.get() < 0)
        return fail(platform::last_system_error_text());
    // The read has its own limit because the file may have grown since its size was taken.
    const platform::BytesRead read = platform::read_up_to(file, max_cached_preview_bytes);
    if (read.error_number != 0)
        return fail(platform::system_error_text(read.error_number));
    if (read.past_limit)
        return fail("Invalid cached preview.");
    Result<ArtworkPreview> preview = json::from_text<ArtworkPreview>(read.bytes);
    if (!preview)
        return fail("Cached preview is damaged.");
    TRY(validate_thumbnail_png(preview->png));
    return preview;
}

// A sheet has no printer: the engine draws it on its own page size, with no ticket and the
// driver's colour handling.
HelperRequest sheet_request(const std::filesystem::path& root, const std::filesystem::path& sheet) {
    HelperRequest request;
    request.file_path = platform::lossy_utf8(sheet.string());
    request.printer_name = "Source sheet";
    request.printer_id = "";
    // `snapshotPath` is a required key of the request, so it gets a value although a sheet has no
    // printer settings.
    request.snapshot_path = (root / "unused-history-settings").string();
    request.scale_percent = 100;
    request.offset_x_mm = 0;
    request.offset_y_mm = 0;
    request.png_dpi = std::nullopt;
    request.accept_margin_clipping = false;
    request.allow_paper_clipping = false;
    // An explicit zero, so the `copies` key is sent; leaving the optional empty would omit it.
    request.copies = 0;
    request.color_management = color::NativeColorManagement{};
    return request;
}

}  // namespace

// The parameters are taken by value because the coroutine can suspend, and references to the
// caller's objects might not outlive that.
platform::Task<Result<ArtworkPreview>> cached_sheet_thumbnail(Bridge bridge,
                                                              std::filesystem::path program,
                                                              std::filesystem::path root,
                                                              std::filesystem::path sheet) {
    Result<std::string> digest = sheet_digest(sheet);
    if (!digest)
        co_return fail(std::move(digest).error());
    const std::filesystem::path cache_path = root / sheet_thumbnails_folder / (*digest + ".json");

    auto waited = render_lock().wait();
    // The guard lives until the coroutine ends, so the lock also covers the write. Releasing it
    // earlier would let a waiting request miss the file and render again.
    const platform::AsyncLock::Guard rendering = co_await std::move(waited);
    if (cache_file_present(cache_path))
        co_return read_cached_preview(cache_path);

    HelperRequest request = sheet_request(root, sheet);
    auto render = thumbnail_mode(std::move(bridge), std::move(program), root, std::move(request),
                                 "sheet-thumbnail");
    CO_TRY(preview, render);
    // The preview is returned only after it has been stored; a failed write fails the whole call.
    Status written = state::atomic_write(cache_path, json::to_compact(*preview));
    if (!written)
        co_return fail(std::move(written).error());
    co_return std::move(preview).take();
}

}  // namespace native
