/*
 * Copies a source into the spool while hashing it, and compares a source with an earlier stamp and
 * digest. freeze opens the source through open_regular, checks its stamp on the descriptor,
 * creates the spool file and hands both to copy_into, which checks the stamp again after the copy
 * is flushed. A FrozenFile is returned only if the stamp held before and after copying; a failed
 * copy is removed from the spool. digest_file and matches_source also go through open_regular, so
 * later reads meet the same link, type and writer checks.
 */
#include "automation/freeze.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <span>
#include <system_error>

#include "automation/path_rules.hpp"
#include "platform/crypto_sha256.hpp"
#include "platform/file_descriptor.hpp"
#include "platform/system_error.hpp"
#include "state/ids.hpp"

namespace automation {
namespace {

Error changed_while_copied() {
    return fail("Source changed while its print copy was prepared.");
}

::Status check_unchanged(int source_fd, const std::string& source, const Stamp& expected) {
    const struct statx by_handle = TRY(metadata_of(source_fd));
    if (TRY(Stamp::from(by_handle)) != expected)
        return changed_while_copied();
    // The descriptor keeps referring to the opened file even if another one is renamed over the
    // source, so the path is looked at as well.
    const struct statx by_path = TRY(metadata_of(source));
    if (TRY(Stamp::from(by_path)) != expected)
        return changed_while_copied();
    return {};
}

// Copies the open source into the new spool file, hashing what it copies; the spool descriptor
// is closed on every path.
Result<std::string> copy_into(platform::FileSystem& files, const platform::UniqueFd& source_fd,
                              const std::string& source, const Stamp& expected,
                              const platform::NewFile& spool) {
    platform::Sha256 hasher;
    int error = platform::read_blocks(source_fd, [&](std::span<const std::uint8_t> block) {
        // Hashing the same block that is written makes the digest describe the copy, not a second
        // reading of the source.
        hasher.update(block);
        return files.write_all(spool.fd, block);
    });
    if (error == 0)
        error = files.flush(spool.fd);
    if (error != 0) {
        (void)files.close(spool.fd);
        return fail(platform::system_error_text(error));
    }
    if (::Status unchanged = check_unchanged(source_fd.get(), source, expected); !unchanged) {
        (void)files.close(spool.fd);
        return fail(std::move(unchanged).error());
    }
    std::string digest = hasher.finish_hex();
    // Closing can report a write error that came late, so the digest is handed out only after the
    // close succeeded.
    if (const int closed = files.close(spool.fd); closed != 0)
        return fail(platform::system_error_text(closed));
    return digest;
}

}  // namespace

Result<platform::UniqueFd> open_regular(const std::string& path, const WriterCheck& writers) {
    const struct statx own = TRY(metadata_of(path));
    if (S_ISLNK(own.stx_mode))
        return fail("Linked artwork is not eligible for automatic submission.");
    // O_NONBLOCK keeps the open from waiting when the path is a FIFO without a writer, since the
    // regular-file test can only follow. O_NOFOLLOW covers a link put in place after the metadata
    // was read above.
    platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.ok())
        return fail(platform::last_system_error_text());
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0)
        return fail(platform::last_system_error_text());
    if (!S_ISREG(opened.st_mode))
        return fail("Source is no longer a regular file.");
    // Only the answer "held" refuses the file; any other answer lets it through.
    if (writers.writer_of(fd.get(), path) == platform::WriterAnswer::held)
        return fail(std::string(kStillWrittenText));
    return fd;
}

Result<FrozenFile> freeze(platform::FileSystem& files, const std::filesystem::path& data_dir,
                          const std::string& source, const Stamp& expected,
                          const WriterCheck& writers) {
    const platform::UniqueFd source_fd = TRY(open_regular(source, writers));
    const struct statx opened = TRY(metadata_of(source_fd.get()));
    // Comparing through the descriptor ties the stamp to the file that is about to be copied,
    // whatever happens to the path meanwhile.
    if (TRY(Stamp::from(opened)) != expected)
        return fail("Source is still changing.");

    // sha256 and spool_path stay empty until the steps below fill them. For /in/Card.PDF the
    // extension is "pdf", so an id of auto-1 would give the spool file auto-1.pdf.
    FrozenFile frozen{.id = state::unique_id("auto"),
                      .source_path = source,
                      .sha256 = {},
                      .extension = lowered_extension(last_component(source)),
                      .spool_path = {},
                      .stamp = expected};
    const std::filesystem::path spool_folder = data_dir / "automation-spool";
    std::error_code created;
    std::filesystem::create_directories(spool_folder, created);
    if (created)
        return fail(platform::system_error_text(created.value()));
    const std::filesystem::path spool_path = spool_folder / (frozen.id + "." + frozen.extension);
    frozen.spool_path = spool_path.string();

    const platform::NewFile spool = files.create_new(spool_path);
    // This return comes before the removal below, so a path whose creation failed is left alone.
    if (spool.error != 0)
        return fail(platform::system_error_text(spool.error));
    Result<std::string> digest = copy_into(files, source_fd, source, expected, spool);
    if (!digest) {
        (void)files.remove(spool_path);
        return fail(std::move(digest).error());
    }
    frozen.sha256 = std::move(*digest);
    return frozen;
}

Result<FrozenFile> freeze(const std::filesystem::path& data_dir, const std::string& source,
                          const Stamp& expected) {
    return freeze(platform::system_file_system(), data_dir, source, expected);
}

Result<std::string> digest_file(const std::string& path, const WriterCheck& writers) {
    const platform::UniqueFd fd = TRY(open_regular(path, writers));
    const platform::Sha256Digest digest = TRY(platform::sha256_of_file(fd.get()));
    return platform::to_hex(digest);
}

bool matches_source(const std::string& source, const Entry& entry, const WriterCheck& writers) {
    const Result<struct statx> own = metadata_of(source);
    if (!own || S_ISDIR(own->stx_mode) || S_ISLNK(own->stx_mode))
        return false;
    // The stamp needs only metadata, so a changed source is turned away before its content is
    // read.
    const Result<Stamp> stamp = Stamp::from(*own);
    if (!stamp || *stamp != entry.stamp)
        return false;
    const Result<std::string> digest = digest_file(source, writers);
    return digest && *digest == entry.sha256;
}

}  // namespace automation
