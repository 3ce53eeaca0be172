/*
 * Creates folder trees through the error-code overload, so a file system error becomes a failed
 * Status and not an exception.
 */
#include "platform/file_folders.hpp"

#include <system_error>

#include "platform/system_error.hpp"

namespace platform {

Status create_folders(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return fail(system_error_text(error.value()));
    return {};
}

}  // namespace platform
