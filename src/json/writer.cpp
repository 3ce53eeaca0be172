/*
 * Appends JSON tokens straight to the caller's string. Every value first goes through
 * before_value, which settles the comma and line break from a stack with one flag per open
 * container. A key does that work for its own member and raises after_key_, so the value that
 * follows adds no separator. Callers must pair each open with its close and write a key only
 * inside an object.
 */
#include "json/writer.hpp"

#include <charconv>

#include "json/escape.hpp"
#include "json/number_format.hpp"

namespace json {

void Writer::newline_indent(size_t depth) {
    out_ += '\n';
    out_.append(depth * 2, ' ');
}

void Writer::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (has_members_.empty())
        return;
    if (has_members_.back())
        out_ += ',';
    has_members_.back() = true;
    // The stack size is the depth, so a member of the outermost container is indented one level,
    // two spaces.
    if (pretty_)
        newline_indent(has_members_.size());
}

void Writer::key(std::string_view name) {
    if (has_members_.back())
        out_ += ',';
    has_members_.back() = true;
    if (pretty_)
        newline_indent(has_members_.size());
    append_string(out_, name);
    out_ += pretty_ ? ": " : ":";
    after_key_ = true;
}

void Writer::open(char bracket) {
    before_value();
    out_ += bracket;
    // Pushed after before_value, which has to mark the parent as having members, not this new
    // container.
    has_members_.push_back(false);
}

void Writer::close(char bracket) {
    bool had_members = has_members_.back();
    has_members_.pop_back();
    // Popping first puts the bracket at the parent's depth; a container without members skips the
    // break and stays [] or {}.
    if (pretty_ && had_members)
        newline_indent(has_members_.size());
    out_ += bracket;
}

void Writer::compact_value(std::string_view text) {
    before_value();
    out_ += text;
}

void Writer::null() {
    before_value();
    out_ += "null";
}

void Writer::boolean(bool value) {
    before_value();
    out_ += value ? "true" : "false";
}

void Writer::number(double value) {
    before_value();
    append_number(out_, value);
}

void Writer::unsigned_integer(uint64_t value) {
    before_value();
    // The longest value, 18446744073709551615, has 20 digits, so the conversion cannot run out of
    // room.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    out_.append(buffer, end);
}

void Writer::signed_integer(int64_t value) {
    before_value();
    // The longest value, -9223372036854775808, takes 20 characters with its sign.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    out_.append(buffer, end);
}

void Writer::string(std::string_view text) {
    before_value();
    append_string(out_, text);
}

}  // namespace json
