/*
 * Writes and reads form-encoded key and value pairs, and repairs text that is not valid UTF-8.
 * Encoding works byte by byte; decoding splits the text first and unescapes each piece afterwards.
 */
#include "auth/form_encoding.hpp"

#include "platform/percent_decoding.hpp"
#include "platform/unicode_lossy.hpp"

namespace auth {

namespace {

// Bytes outside this set are escaped, even "~", which becomes "%7E".
bool unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
           c == '-' || c == '.' || c == '_';
}

void append_encoded(std::string& out, std::string_view text) {
    constexpr char hex[] = "0123456789ABCDEF";
    for (const char raw : text) {
        const auto c = static_cast<unsigned char>(raw);
        if (unreserved(c)) {
            out += raw;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            // The high half comes first, so byte 0xE9 gives "%E9". The unsigned cast above keeps
            // both indexes within 0 to 15.
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
}

std::string decoded(std::string_view text) {
    // UTF-8 is repaired after unescaping, since one character may be spread over several escapes,
    // as in "%C3%A9".
    return utf8_lossy(platform::percent_decode(text, platform::PlusSign::space));
}

}  // namespace

std::string form_encode(const std::vector<FormPair>& pairs) {
    std::string out;
    for (const auto& [key, value] : pairs) {
        if (!out.empty())
            out += '&';
        append_encoded(out, key);
        out += '=';
        append_encoded(out, value);
    }
    return out;
}

std::vector<FormPair> form_decode(std::string_view text) {
    std::vector<FormPair> pairs;
    while (!text.empty()) {
        const auto amp = text.find('&');
        const std::string_view piece = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (piece.empty())
            continue;
        // Only the first "=" separates, so "a=b=c" gives "a" and "b=c". An escaped "%26" or "%3D"
        // is still encoded here and stays part of its value.
        const auto equals = piece.find('=');
        if (equals == std::string_view::npos)
            pairs.emplace_back(decoded(piece), "");
        else
            pairs.emplace_back(decoded(piece.substr(0, equals)), decoded(piece.substr(equals + 1)));
    }
    return pairs;
}

std::string utf8_lossy(std::string_view bytes) {
    return platform::lossy_utf8(bytes);
}

}  // namespace auth
