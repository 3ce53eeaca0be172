#include "booth/capture_store.hpp"

#include <algorithm>
#include <system_error>

#include "platform/system_error.hpp"

namespace booth {

std::filesystem::path capture_store(const std::filesystem::path& data_dir) {
    return data_dir / "booth-photos";
}

Result<std::filesystem::path> canonical_path(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::canonical(path, error);
    if (error)
        return fail(platform::system_error_text(error.value()));
    return canonical;
}

bool inside_store(const std::filesystem::path& canonical, const std::filesystem::path& root) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(canonical, error))
        return false;
    const auto [root_end, path_end] =
        std::mismatch(root.begin(), root.end(), canonical.begin(), canonical.end());
    return root_end == root.end() && path_end != canonical.end();
}

}  // namespace booth
