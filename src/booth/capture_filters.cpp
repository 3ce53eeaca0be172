/*
 * Returns the text of an imported colour filter once its place, extension, size and encoding have
 * been checked in that order, and a fixed description of how capture and printing work.
 */
#include "booth/capture_filters.hpp"

#include "booth/capture_store.hpp"
#include "platform/file_read.hpp"
#include "platform/system_error.hpp"
#include "platform/utf8.hpp"
#include "windows_booth/media_names.hpp"

namespace booth {

namespace {

constexpr std::size_t kMaxCubeBytes = 10'000'000;

}  // namespace

Result<std::string> read_cube(const std::filesystem::path& data_dir,
                              const std::filesystem::path& path) {
    const std::filesystem::path root = TRY(canonical_path(capture_store(data_dir)));
    const std::filesystem::path file = TRY(canonical_path(path));
    // The extension is that of the resolved file, so a link named ".cube" that leads to another
    // type is refused.
    if (!path_below(file, root) || windows_booth::lowered_extension(file) != "cube")
        return fail("Import the CUBE filter into this application first.");
    // The extra byte reveals an oversized file without loading it whole: 10,000,000 bytes pass,
    // while anything larger comes back as 10,000,001 and is refused below.
    platform::FileContent content = platform::read_file_head(file, kMaxCubeBytes + 1);
    if (content.error_number != 0)
        return fail(platform::system_error_text(content.error_number));
    if (content.bytes.size() > kMaxCubeBytes)
        return fail("CUBE filter is too large.");
    if (!platform::is_utf8(content.bytes))
        return fail("CUBE filter must be UTF-8 text.");
    return std::move(content.bytes);
}

json::Tree capture_capabilities() {
    // A tree sorts its keys; these two happen to be in the order the front end expects.
    return json::Tree{{"webviewCamera", true}, {"windowsPrinting", false}};
}

}  // namespace booth
