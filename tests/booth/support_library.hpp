#pragma once
// A small valid event library (two events, a "booth" and a "magnet" template with layers, unknown
// keys at every level) and the ways the booth tests change and send it.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "support/test_host.hpp"

namespace booth_test {

using Json = nlohmann::json;

Json valid_library();

// The library padded with an unknown key so that its compact JSON takes exactly `bytes` bytes.
Json library_of_size(std::size_t bytes);

// JSON text with each string "@raw:LITERAL" replaced by LITERAL, for number literals (3.0, -0,
// 1e2) that a tree would rewrite.
std::string with_literals(const Json& value);

// One request line of the test host's protocol.
std::string request_line(std::string_view command, const Json& arguments);

// The answer object of one request line: {"ok": …} or {"error": "…"}.
Json answer_of(testing_support::TestHost& host, const std::string& line);

}  // namespace booth_test
