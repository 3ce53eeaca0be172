/*
 * Has the engine write a PNG to a uniquely named file, then builds an ArtworkPreview from that
 * file and the engine's answer. thumbnail_mode prepares the folder and the name and awaits the
 * call; read_preview then checks the returned path, the document, the file's kind and size and
 * lastly the bytes, and the first failure goes to the caller. The TemporaryFile lives in the
 * coroutine's frame, so the file outlasts both the call and the reading.
 */
#include "native/thumbnail.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <system_error>
#include <utility>
#include <vector>

#include "native/records/require_document.hpp"
#include "native/records/validate_thumbnail_png.hpp"
#include "platform/file_descriptor.hpp"
#include "platform/system_error.hpp"
#include "state/ids.hpp"

namespace native {
namespace {

constexpr std::string_view not_a_png = "The native artwork preview was not a valid PNG image.";

// Deletes the temporary preview on every way out, whatever the engine left there.
class TemporaryFile {
  public:
    explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    // The result is ignored: after a failed call there may be no file to delete.
    ~TemporaryFile() { ::unlink(path_.c_str()); }

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

using Descriptor = platform::UniqueFd;

// A regular file of at most the PNG limit, examined without following links; anything else
// (a folder, a link, a pipe) is not a preview the engine wrote.
Status check_preview_file(const std::filesystem::path& path) {
    struct stat info {};
    // lstat describes a link itself, not its target, so a link fails the S_ISREG test below.
    if (::lstat(path.c_str(), &info) != 0)
        return fail("Could not read artwork preview: " + platform::last_system_error_text());
    if (!S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > max_thumbnail_png_bytes) {
        return fail(std::string(not_a_png));
    }
    return {};
}

Result<std::vector<std::uint8_t>> read_preview_file(const std::filesystem::path& path) {
    // O_NOFOLLOW refuses a link that took the file's place after check_preview_file, and
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (file.get() < 0)
        return fail("Could not open artwork preview: " + platform::last_system_error_text());
    // One byte past the limit, so that a file that grew since it was examined is refused.
    const platform::BytesRead read = platform::read_up_to(file, max_thumbnail_png_bytes + 1);
    if (read.error_number != 0)
        return fail("Could not read artwork preview: " +
                    platform::system_error_text(read.error_number));
    return std::vector<std::uint8_t>(read.bytes.begin(), read.bytes.end());
}

Result<ArtworkPreview> read_preview(const TemporaryFile& temporary, HelperResponse response) {
    // The comparison is of path text, element by element, so the engine must hand back the path as
    // it was given.
    if (!response.output_path ||
        std::filesystem::path(*response.output_path).compare(temporary.path()) != 0) {
        return fail("The native artwork preview returned an unexpected output path.");
    }
    // This moves the response away, so its output path has to be compared before.
    DocumentInfo document = TRY(require_document(std::move(response)));
    TRY(check_preview_file(temporary.path()));
    std::vector<std::uint8_t> png = TRY(read_preview_file(temporary.path()));
    TRY(validate_thumbnail_png(png));
    return ArtworkPreview{std::move(png), std::move(document)};
}

}  // namespace

platform::Task<Result<ArtworkPreview>> thumbnail_mode(Bridge bridge, std::filesystem::path program,
                                                      std::filesystem::path root,
                                                      HelperRequest request,
                                                      std::string operation) {
    const std::filesystem::path folder = root / previews_folder;
    std::error_code created;
    std::filesystem::create_directories(folder, created);
    // A folder that already exists is no error here.
    if (created) {
        co_return fail("Could not prepare artwork preview: " +
                       platform::system_error_text(created.value()));
    }
    const TemporaryFile temporary(folder / (state::unique_id("thumbnail") + ".png"));
    // Replaces whatever output path the caller's request carried.
    request.output_path = temporary.path().string();
    auto call =
        invoke(std::move(bridge), std::move(program), std::move(operation), std::move(request));
    // A failed call returns from here, and the temporary file is deleted on this way out too.
    CO_TRY(response, call);
    co_return read_preview(temporary, std::move(response).take());
}

}  // namespace native
