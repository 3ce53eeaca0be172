#include "json/escape.hpp"

namespace json {
namespace {

bool needs_escape(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
}

void append_escape(std::string& out, unsigned char c) {
    static constexpr char hex[] = "0123456789abcdef";
    switch (c) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\b':
            out += "\\b";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\r':
            out += "\\r";
            return;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
    }
}

// Length of the well-formed UTF-8 sequence at text[at], or 0.
size_t utf8_length(std::string_view text, size_t at) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    unsigned char lead = byte(0);
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    }
    if (lead == 0xE0 && byte(1) < 0xA0)
        return 0;  // overlong
    if (lead == 0xED && byte(1) > 0x9F)
        return 0;  // surrogate
    if (lead == 0xF0 && byte(1) < 0x90)
        return 0;  // overlong
    if (lead == 0xF4 && byte(1) > 0x8F)
        return 0;  // above U+10FFFF
    return length;
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
    out += '"';
    size_t run_start = 0;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!needs_escape(c)) {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            if (size_t length = utf8_length(text, i)) {
                i += length;
                continue;
            }
        }
        out.append(text.data() + run_start, i - run_start);
        if (c >= 0x80) {
            out += "\xEF\xBF\xBD";  // JSON text is UTF-8: a stray byte becomes U+FFFD
        } else {
            append_escape(out, c);
        }
        run_start = ++i;
    }
    out.append(text.data() + run_start, text.size() - run_start);
    out += '"';
}

}  // namespace json
