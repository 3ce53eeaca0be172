/*
 * Reads the link Linux keeps for the running process, so the path depends neither on the working
 * directory nor on the command line.
 */
#include "main/commands/helper_path.hpp"

#include <system_error>

#include "platform/system_error.hpp"

namespace app {

Result<std::filesystem::path> helper_path() {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return fail(platform::system_error_text(error.value()));
    return program;
}

}  // namespace app
