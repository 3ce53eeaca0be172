/*
 * Names the capture store's folder and provides the path checks that keep file access within a
 * given folder; paths are resolved first, then compared.
 */
#include "booth/capture_store.hpp"

#include <algorithm>
#include <system_error>

#include "platform/system_error.hpp"

namespace booth {

std::filesystem::path capture_store(const std::filesystem::path& data_dir) {
    return data_dir / "booth-photos";
}

// Resolving needs the path to exist, so a missing file or folder is an error here.
Result<std::filesystem::path> canonical_path(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::canonical(path, error);
    if (error)
        return fail(platform::system_error_text(error.value()));
    return canonical;
}

bool path_below(const std::filesystem::path& path, const std::filesystem::path& root) {
    // With root "/a/b", "/a/b/c" passes, "/a/bc" fails at the second name, and "/a/b" itself fails
    // because nothing follows the root.
    const auto [root_end, path_end] =
        std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return root_end == root.end() && path_end != path.end();
}

bool inside_store(const std::filesystem::path& canonical, const std::filesystem::path& root) {
    std::error_code error;
    return std::filesystem::is_regular_file(canonical, error) && path_below(canonical, root);
}

}  // namespace booth
