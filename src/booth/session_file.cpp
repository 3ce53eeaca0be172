/*
 * Turns a session id into the path of its record, checking the id before it is joined as a folder
 * name.
 */
#include "booth/session_file.hpp"

#include <algorithm>

namespace booth {

namespace {

constexpr std::string_view kIdPrefix = "booth-";

bool ascii_letter_digit_or_dash(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

std::filesystem::path sessions_folder(const std::filesystem::path& data_dir) {
    return data_dir / "booth";
}

bool valid_session_id(std::string_view id) {
    // Dots and slashes fail the character test, so an id stays one path component: "booth-12a"
    // passes, "booth-../x" does not.
    return id.starts_with(kIdPrefix) &&
           std::all_of(id.begin(), id.end(), ascii_letter_digit_or_dash);
}

Result<std::filesystem::path> session_file(const std::filesystem::path& data_dir,
                                           std::string_view id) {
    if (!valid_session_id(id))
        return fail("Invalid session ID");
    return sessions_folder(data_dir) / id / "session.json";
}

}  // namespace booth
