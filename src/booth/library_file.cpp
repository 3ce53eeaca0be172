/*
 * Keeps the event library in one file of the data folder. Reading parses and then validates, so
 * the caller gets a library that passes the rules, null when no file exists, or an error.
 */
#include "booth/library_file.hpp"

#include <cerrno>

#include "booth/library.hpp"
#include "platform/file_read.hpp"
#include "platform/system_error.hpp"
#include "state/atomic_write.hpp"

namespace booth {

std::filesystem::path library_file(const std::filesystem::path& data_dir) {
    return data_dir / "event-library.json";
}

Result<json::Tree> read_library(const std::filesystem::path& data_dir) {
    const platform::FileContent content = platform::read_whole_file(library_file(data_dir));
    // Any other failure is shown: an empty library here would be saved over the real one.
    if (content.error_number == ENOENT)
        return json::Tree(nullptr);
    if (content.error_number != 0)
        return fail(platform::system_error_text(content.error_number));
    Result<json::Tree> library = json::parse_tree(content.bytes);
    if (!library)
        return fail("Event library cannot be read: " + library.error());
    TRY(validate_library(*library));
    return library;
}

// Does not validate: a library that breaks a rule would be written here and then refused by the
// next read_library.
Status store_library(const std::filesystem::path& data_dir, const json::Tree& library) {
    return state::atomic_write(library_file(data_dir), json::dump_compact(library));
}

}  // namespace booth
