#include "state/atomic_write.hpp"

#include <string>
#include <system_error>

#include "platform/system_error.hpp"
#include "state/ids.hpp"

namespace state {
namespace {

Error save_failure(platform::ErrorNumber error) {
    return fail("Could not save app data: " + platform::system_error_text(error));
}

std::filesystem::path temporary_path(const std::filesystem::path& folder) {
    return folder / ("." + unique_id("write") + ".tmp");
}

// Writes, flushes and closes the temporary file; the descriptor is closed on every path.
platform::ErrorNumber write_temporary(platform::FileSystem& files, const platform::NewFile& file,
                                      std::span<const std::uint8_t> bytes) {
    platform::ErrorNumber error = files.write_all(file.fd, bytes);
    if (error == 0)
        error = files.flush(file.fd);
    const platform::ErrorNumber close_error = files.close(file.fd);
    return error != 0 ? error : close_error;
}

}  // namespace

Status atomic_write(platform::FileSystem& files, const std::filesystem::path& path,
                    std::span<const std::uint8_t> bytes) {
    const std::filesystem::path folder = path.parent_path();
    // std::filesystem calls "/" its own parent; a root or a bare name has no folder to write into.
    if (folder.empty() || !path.has_relative_path()) {
        return fail("Settings path has no parent folder.");
    }

    std::error_code created;
    std::filesystem::create_directories(folder, created);
    if (created) {
        return fail("Could not create app storage: " +
                    platform::system_error_text(created.value()));
    }

    const std::filesystem::path temporary = temporary_path(folder);
    const platform::NewFile file = files.create_new(temporary);
    // A name that could not be created may be someone else's file: only our own file is removed.
    if (file.error != 0)
        return save_failure(file.error);

    platform::ErrorNumber error = write_temporary(files, file, bytes);
    if (error == 0)
        error = files.replace(temporary, path);
    if (error != 0) {
        (void)files.remove(temporary);
        return save_failure(error);
    }
    // Once renamed, the new content is what every reader sees: a failed folder flush only leaves
    // the rename less durable, and answering an error would make callers undo a save that happened.
    (void)files.flush_folder(folder);
    return {};
}

Status atomic_write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    return atomic_write(platform::system_file_system(), path, bytes);
}

Status atomic_write(const std::filesystem::path& path, std::string_view bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return atomic_write(path, std::span<const std::uint8_t>(data, bytes.size()));
}

}  // namespace state
