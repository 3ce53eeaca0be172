#include "json/escape.hpp"

#include "platform/utf8.hpp"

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
            if (size_t length = platform::utf8_sequence_length(text, i)) {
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
