/*
 * Opens the file read-only, hashes it through the descriptor and returns the digest as hexadecimal
 * text; UniqueFd closes the descriptor on every return.
 */
#include "calibration/digest.hpp"

#include <fcntl.h>

#include "platform/crypto_sha256.hpp"
#include "platform/file_descriptor.hpp"
#include "platform/system_error.hpp"

namespace calibration {

Result<std::string> digest(const std::filesystem::path& path) {
    const platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.ok())
        return fail(platform::last_system_error_text());
    return platform::to_hex(TRY(platform::sha256_of_file(file.get())));
}

}  // namespace calibration
