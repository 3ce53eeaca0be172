#pragma once
// Streams JSON text into one buffer, compact or pretty (two spaces a level, "key": value, empty
// containers as [] and {}).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace json {

class Writer {
  public:
    explicit Writer(std::string& out, bool pretty = false) : out_(out), pretty_(pretty) {}

    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }
    void key(std::string_view name);

    void null();
    void boolean(bool value);
    void number(double value);
    void unsigned_integer(uint64_t value);
    void signed_integer(int64_t value);
    void string(std::string_view text);
    // A value already written as compact JSON, placed as it stands (for compact output).
    void compact_value(std::string_view text);

  private:
    void before_value();
    void open(char bracket);
    void close(char bracket);
    void newline_indent(size_t depth);

    std::string& out_;
    bool pretty_;
    bool after_key_ = false;
    std::vector<bool> has_members_;  // one entry per open container
};

}  // namespace json
