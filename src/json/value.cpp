/*
 * Parses JSON text into a Value tree with one forward pass of recursive descent. A single cursor
 * moves through the text; parse_value looks at the next byte and hands over to the parser for that
 * kind, and arrays and objects call back into it with a greater depth. Each step returns false on
 * failure after storing a message with line and column, and the callers pass that false straight
 * up to document, which turns it into an Error. Values record the offset of their last byte, so
 * later readers can name positions through position_suffix as well.
 */
#include "json/value.hpp"

#include <charconv>
#include <cmath>

#include "platform/utf8.hpp"

namespace json {

Value::Value() = default;
Value::Value(const Value&) = default;
Value::Value(Value&&) noexcept = default;
Value& Value::operator=(const Value&) = default;
Value& Value::operator=(Value&&) noexcept = default;
Value::~Value() = default;

// Unsigned and negative integers beyond 2^53 in magnitude may round to the nearest double. For
// kinds that are not numbers the result is float_value, which is 0 unless something set it.
double Value::as_double() const {
    switch (kind) {
        case Kind::Unsigned:
            return static_cast<double>(unsigned_value);
        case Kind::Negative:
            // "-0" is an integer lexeme too; a float field keeps its sign.
            return negative_value == 0 ? -0.0 : static_cast<double>(negative_value);
        default:
            return float_value;
    }
}

std::string position_suffix(std::string_view text, size_t consumed) {
    if (consumed > text.size())
        consumed = text.size();
    size_t line = 1;
    size_t line_start = 0;
    for (size_t i = 0; i < consumed; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return " at line " + std::to_string(line) + " column " + std::to_string(consumed - line_start);
}

namespace {

// Holds the cursor and the pending error for one parse. A method that returns false has already
// filled error_, directly or through a callee, so callers must return at once and not report
// again, or they would overwrite the more exact message.
class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    Result<Value> document() {
        Value value;
        if (!parse_value(value, 0))
            return failure();
        skip_space();
        // One value is the whole document: "1 2" fails at the 2, column 3, while trailing white
        // space has already been skipped.
        if (at_ < text_.size()) {
            fail_here("trailing characters");
            return failure();
        }
        return value;
    }

  private:
    // A view into the caller's buffer, which must stay alive while parsing runs.
    std::string_view text_;
    size_t at_ = 0;
    std::string error_;

    // Moves the message out, so it is meant to be called once, at the end of a failed parse.
    Error failure() { return Error{std::move(error_)}; }

    // Failure at the byte under the cursor (counted as read), or at the end of input.
    bool fail_here(std::string_view message) {
        // With "[1 x]" the cursor stands on x at offset 3, so 4 bytes count as read and the error
        // names column 4. Callers therefore place the cursor on the offending byte before failing.
        size_t consumed = at_ < text_.size() ? at_ + 1 : text_.size();
        error_ = std::string(message) + position_suffix(text_, consumed);
        return false;
    }

    bool eof() const { return at_ >= text_.size(); }
    // Does no bounds check; callers test eof first.
    char peek() const { return text_[at_]; }

    void skip_space() {
        while (!eof()) {
            char c = peek();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return;
            ++at_;
        }
    }

    // The depth argument is the number of containers already open around this value, 0 at the top.
    // Leading white space is skipped here, so callers need not do it after a colon or comma.
    bool parse_value(Value& out, int depth) {
        skip_space();
        if (eof())
            return fail_here("EOF while parsing a value");
        char c = peek();
        switch (c) {
            case 'n':
                return parse_literal("null", out, Kind::Null, false);
            case 't':
                return parse_literal("true", out, Kind::Bool, true);
            case 'f':
                return parse_literal("false", out, Kind::Bool, false);
            case '"':
                out.kind = Kind::String;
                if (!parse_string(out.text))
                    return false;
                // parse_string leaves the cursor past the closing quote, so the quote is the last
                // byte: "ab" with its quotes at offset 0 ends at 3.
                out.end = at_ - 1;
                return true;
            case '[':
                return parse_array(out, depth + 1);
            case '{':
                return parse_object(out, depth + 1);
            default:
                if (c == '-' || (c >= '0' && c <= '9'))
                    return parse_number(out);
                return fail_here("expected value");
        }
    }

    // Compares byte by byte so that a mismatch is reported where it occurs: "nul!" fails at column
    // 4. What follows the word is not checked here; in "nullx" the x is left for the caller to
    // refuse.
    bool parse_literal(std::string_view word, Value& out, Kind kind, bool truth) {
        for (char expected : word) {
            if (eof())
                return fail_here("EOF while parsing a value");
            if (peek() != expected)
                return fail_here("expected ident");
            ++at_;
        }
        out.kind = kind;
        out.boolean = truth;
        out.end = at_ - 1;
        return true;
    }

    // Consumes a run of digits and tells whether there was at least one, which the integer,
    // fraction and exponent parts each require.
    bool digits() {
        size_t start = at_;
        while (!eof() && peek() >= '0' && peek() <= '9')
            ++at_;
        return at_ > start;
    }

    bool parse_number(Value& out) {
        size_t start = at_;
        bool negative = peek() == '-';
        if (negative)
            ++at_;
        if (eof())
            return fail_here("EOF while parsing a value");
        // A leading zero must stand alone before the fraction or exponent: 0.5 passes, 01 fails on
        // the 1.
        if (peek() == '0') {
            ++at_;
            if (!eof() && peek() >= '0' && peek() <= '9')
                return fail_here("invalid number");
        } else if (!digits()) {
            return fail_here("invalid number");
        }
        bool is_float = false;
        if (!eof() && peek() == '.') {
            is_float = true;
            ++at_;
            if (!digits())
                return fail_here(eof() ? "EOF while parsing a value" : "invalid number");
        }
        if (!eof() && (peek() == 'e' || peek() == 'E')) {
            is_float = true;
            ++at_;
            if (!eof() && (peek() == '+' || peek() == '-'))
                ++at_;
            if (!digits())
                return fail_here(eof() ? "EOF while parsing a value" : "invalid number");
        }
        // Set before conversion because float_value uses it to place its range error.
        out.end = at_ - 1;
        std::string_view lexeme = text_.substr(start, at_ - start);
        // An integer too large for 64 bits falls through to a double instead of failing:
        // 18446744073709551616, one above the uint64_t maximum, becomes Kind::Float.
        if (!is_float && integer_value(lexeme, negative, out))
            return true;
        return float_value(lexeme, out);
    }

    // Returns false without touching out when the lexeme does not fit. Negative lexemes go through
    // int64_t, whose from_chars accepts the minus sign; "-0" yields Kind::Negative with value 0,
    // the case that as_double turns back into -0.0.
    static bool integer_value(std::string_view lexeme, bool negative, Value& out) {
        const char* first = lexeme.data();
        const char* last = first + lexeme.size();
        if (negative) {
            int64_t v = 0;
            auto [p, ec] = std::from_chars(first, last, v);
            if (ec != std::errc() || p != last)
                return false;
            out.kind = Kind::Negative;
            out.negative_value = v;
            return true;
        }
        uint64_t v = 0;
        auto [p, ec] = std::from_chars(first, last, v);
        if (ec != std::errc() || p != last)
            return false;
        out.kind = Kind::Unsigned;
        out.unsigned_value = v;
        return true;
    }

    bool float_value(std::string_view lexeme, Value& out) {
        double v = 0;
        auto [p, ec] = std::from_chars(lexeme.data(), lexeme.data() + lexeme.size(), v);
        // The same error code covers numbers too large and too small, so the exponent's sign helps
        // tell them apart: 1e-400 becomes 0.0 and -1e-400 becomes -0.0, while 1e400 is refused.
        if (ec == std::errc::result_out_of_range) {
            // Underflow reads as zero; overflow is refused.
            if (std::fabs(v) > 1.0 || !small_magnitude(lexeme)) {
                // Steps back from just past the number to its last byte. For 1e400 that is offset
                // 4, so the error names column 5 whether or not more text follows.
                at_ = out.end;
                return fail_here("number out of range");
            }
            v = lexeme.front() == '-' ? -0.0 : 0.0;
        } else if (ec != std::errc() || std::isinf(v)) {
            at_ = out.end;
            return fail_here("number out of range");
        }
        out.kind = Kind::Float;
        out.float_value = v;
        return true;
    }

    // True when the exponent starts with a minus sign; a lexeme without an exponent gives false.
    static bool small_magnitude(std::string_view lexeme) {
        size_t e = lexeme.find_first_of("eE");
        return e != std::string_view::npos && e + 1 < lexeme.size() && lexeme[e + 1] == '-';
    }

    // Reads exactly four hex digits in either case, most significant first: 00e9 builds up to 233.
    // On success the cursor is past the fourth digit; on a bad digit it stays on that digit for
    // the error.
    bool hex4(uint32_t& unit) {
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            if (eof())
                return fail_here("EOF while parsing a string");
            char c = peek();
            int digit = (c >= '0' && c <= '9')   ? c - '0'
                        : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                 : -1;
            if (digit < 0)
                return fail_here("invalid escape");
            unit = unit * 16 + static_cast<uint32_t>(digit);
            ++at_;
        }
        return true;
    }

    // Encodes one code point in one to four bytes. For 0xE9 the two-byte branch gives 0xC0 | 3 and
    // 0x80 | 0x29, that is C3 A9. It does not reject surrogates; unicode_escape does so
    // beforehand.
    static void append_utf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    bool unicode_escape(std::string& out) {
        uint32_t unit = 0;
        if (!hex4(unit))
            return false;
        // A low surrogate may not come first. The cursor moves back onto the last hex digit, so
        // the error points inside the escape.
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            --at_;
            return fail_here("invalid unicode code point");
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (eof())
                return fail_here("unexpected end of hex escape");
            if (text_[at_] != '\\' || at_ + 1 >= text_.size() || text_[at_ + 1] != 'u') {
                return fail_here("lone leading surrogate in hex escape");
            }
            at_ += 2;
            uint32_t low = 0;
            if (!hex4(low))
                return false;
            if (low < 0xDC00 || low > 0xDFFF) {
                --at_;
                return fail_here("lone leading surrogate in hex escape");
            }
            // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, unit);
        return true;
    }

    // Expects the cursor just past the backslash and appends the decoded bytes to out.
    bool escape(std::string& out) {
        if (eof())
            return fail_here("EOF while parsing a string");
        char c = peek();
        ++at_;
        switch (c) {
            case '"':
                out += '"';
                return true;
            case '\\':
                out += '\\';
                return true;
            case '/':
                out += '/';
                return true;
            case 'b':
                out += '\b';
                return true;
            case 'f':
                out += '\f';
                return true;
            case 'n':
                out += '\n';
                return true;
            case 'r':
                out += '\r';
                return true;
            case 't':
                out += '\t';
                return true;
            case 'u':
                return unicode_escape(out);
            default:
                // Undoes the advance above so that the error names the unknown escape character
                // and not the byte after it.
                --at_;
                return fail_here("invalid escape");
        }
    }

    // Serves both string values and object keys. It appends without clearing, so out has to arrive
    // empty, and it leaves the cursor past the closing quote.
    bool parse_string(std::string& out) {
        ++at_;  // opening quote
        while (true) {
            size_t run = at_;
            while (!eof()) {
                // The cast matters where char is signed: bytes from 0x80 up would be negative and
                // pass for control characters below 0x20.
                unsigned char c = static_cast<unsigned char>(peek());
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
                    break;
                ++at_;
            }
            // Plain ASCII is copied a run at a time; the run ends at a quote, a backslash, a
            // control byte or the start of a multi-byte sequence, each handled below.
            out.append(text_.data() + run, at_ - run);
            if (eof())
                return fail_here("EOF while parsing a string");
            unsigned char c = static_cast<unsigned char>(peek());
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c == '\\') {
                ++at_;
                if (!escape(out))
                    return false;
            } else if (c < 0x20) {
                return fail_here(
                    "control character (\\u0000-\\u001F) found while parsing a string");
            } else {
                // A length of 0 marks an invalid sequence. Otherwise the whole sequence is copied
                // unchanged.
                size_t length = platform::utf8_sequence_length(text_, at_);
                if (length == 0)
                    return fail_here("invalid unicode code point");
                out.append(text_.data() + at_, length);
                at_ += length;
            }
        }
    }

    bool parse_array(Value& out, int depth) {
        // Checked before the bracket is consumed, so the error points at the bracket that goes too
        // deep: 128 nested containers pass, the 129th fails. Arrays and objects share this count.
        if (depth > kMaxDepth)
            return fail_here("recursion limit exceeded");
        out.kind = Kind::Array;
        ++at_;
        skip_space();
        if (!eof() && peek() == ']') {
            // Stores the offset of the closing bracket, then moves past it.
            out.end = at_++;
            return true;
        }
        while (true) {
            Value item;
            if (!parse_value(item, depth))
                return false;
            out.items.push_back(std::move(item));
            skip_space();
            if (eof())
                return fail_here("EOF while parsing a list");
            char c = peek();
            if (c == ']') {
                out.end = at_++;
                return true;
            }
            if (c != ',')
                return fail_here("expected `,` or `]`");
            ++at_;
            skip_space();
            // Without this check "[1,]" would still fail, but with the vaguer "expected value"
            // from parse_value.
            if (!eof() && peek() == ']')
                return fail_here("trailing comma");
        }
    }

    // Follows the same pattern as parse_array, with a key and colon before each value.
    bool parse_object(Value& out, int depth) {
        if (depth > kMaxDepth)
            return fail_here("recursion limit exceeded");
        out.kind = Kind::Object;
        ++at_;
        skip_space();
        if (!eof() && peek() == '}') {
            out.end = at_++;
            return true;
        }
        while (true) {
            skip_space();
            if (eof())
                return fail_here("EOF while parsing an object");
            if (peek() != '"')
                return fail_here("key must be a string");
            std::string key;
            if (!parse_string(key))
                return false;
            skip_space();
            if (eof())
                return fail_here("EOF while parsing an object");
            if (peek() != ':')
                return fail_here("expected `:`");
            ++at_;
            Value member;
            if (!parse_value(member, depth))
                return false;
            // Repeated keys are appended like any other; refusing them is left to consumers such
            // as tree_of.
            out.members.emplace_back(std::move(key), std::move(member));
            skip_space();
            if (eof())
                return fail_here("EOF while parsing an object");
            char c = peek();
            if (c == '}') {
                out.end = at_++;
                return true;
            }
            if (c != ',')
                return fail_here("expected `,` or `}`");
            ++at_;
            skip_space();
            // Caught here, or the loop would complain that the closing brace is not a string key.
            if (!eof() && peek() == '}')
                return fail_here("trailing comma");
        }
    }
};

}  // namespace

// The returned Value owns copies of its strings, so it does not depend on text; its end offsets
// mean something only together with that text.
Result<Value> parse(std::string_view text) {
    return Parser(text).document();
}

}  // namespace json
