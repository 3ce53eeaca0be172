/*
 * Holds the rules for a sheet's description, the key that names it in local stores, and the
 * comparison of downloaded bytes with it. A server-managed sheet is judged by its id and creation
 * time, any other by its length and digest.
 */
#include "live_events/records/sheet.hpp"

#include "platform/crypto_sha256.hpp"
#include "platform/decimal_number.hpp"
#include "state/ids.hpp"

namespace live_events {

namespace {

constexpr const char* invalid_metadata_text = "Invalid ready sheet metadata.";

bool lowercase_sha256(std::string_view text) {
    if (text.size() != 64)
        return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

bool printable_file_name(std::string_view name) {
    if (name.size() > longest_sheet_file_name ||
        name.find_first_of("/\\") != std::string_view::npos)
        return false;
    const auto dot = name.rfind('.');
    // The comparison is case-sensitive: "a.b.pdf" gives "pdf" and passes, while "a.PDF" is
    // refused.
    const std::string_view kind = dot == std::string_view::npos ? name : name.substr(dot + 1);
    return kind == "pdf" || kind == "png";
}

}  // namespace

Status validate(const Sheet& sheet) {
    TRY(state::validate_id(sheet.id));
    if (sheet.server_managed) {
        // The id must be a decimal number above zero; text that does not parse counts as 0 and
        // fails the same way.
        if (platform::unsigned_decimal(sheet.id).value_or(0) == 0 || !sheet.created_at ||
            sheet.created_at->empty())
            return fail(invalid_metadata_text);
    } else if (sheet.bytes < 1 || sheet.bytes > largest_sheet_bytes ||
               !lowercase_sha256(sheet.sha256)) {
        return fail(invalid_metadata_text);
    }
    if (sheet.copies < 1 || sheet.copies > 99 || !printable_file_name(sheet.file_name))
        return fail(invalid_metadata_text);
    return {};
}

std::string key(std::string_view event_id, std::string_view sheet_id) {
    std::string bytes(event_id);
    // The zero byte keeps pairs apart: without it, "ab" with "c" and "a" with "bc" would hash the
    // same text. It is appended as a character because a "\0" literal would add nothing.
    bytes += '\0';
    bytes += sheet_id;
    return platform::sha256_hex(bytes);
}

bool verified_bytes(const Sheet& sheet, std::string_view bytes) {
    return bytes.size() == sheet.bytes && platform::sha256_hex(bytes) == sheet.sha256;
}

}  // namespace live_events
