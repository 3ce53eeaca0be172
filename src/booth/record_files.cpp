/*
 * Loads a whole file as a JSON tree, answering a failed read with the system's error text and
 * otherwise with the parser's own result.
 */
#include "booth/record_files.hpp"

#include <system_error>

#include "platform/file_read.hpp"
#include "platform/system_error.hpp"

namespace booth {

Result<json::Tree> read_record(const std::filesystem::path& file) {
    const platform::FileContent content = platform::read_whole_file(file);
    if (content.error_number != 0)
        return fail(platform::system_error_text(content.error_number));
    return json::parse_tree(content.bytes);
}

}  // namespace booth
