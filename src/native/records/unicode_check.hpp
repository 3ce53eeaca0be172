#pragma once
// Texts that go into a JSON tree must be well-formed UTF-8; paths on Linux are bytes and may not
// be.
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace native {

bool is_utf8(std::string_view text);

// Refuses, naming the key, a text that is not valid UTF-8.
Status require_utf8(std::string_view key, std::string_view text);
Status require_utf8_if_present(std::string_view key, const std::optional<std::string>& text);

}  // namespace native
