/*
 * Finds the running program through /proc/self/exe and climbs from its folder until a parent holds
 * the resource folder.
 */
#include "platform/system_resource_folder.hpp"

#include <system_error>

namespace platform {

Result<std::filesystem::path> resource_folder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return fail("the running program could not be found: " + error.message());
    // <prefix>/bin/program when installed; <build>/src/<folder>/program in the build tree.
    std::filesystem::path folder = program.parent_path();
    // For /usr/bin/x the first try is under /usr/share; for /b/src/app/x the tries are
    // /b/src/share, /b/share and /share.
    for (int level = 0; level < 3 && !folder.empty(); ++level) {
        const std::filesystem::path candidate = folder.parent_path() / "share" / "corvanta-print";
        if (std::filesystem::is_directory(candidate, error))
            return candidate;
        // The root is its own parent, so climbing further would repeat the same try.
        if (folder == folder.parent_path())
            break;
        folder = folder.parent_path();
    }
    return fail("no share/corvanta-print folder belongs to " + program.string());
}

}  // namespace platform
