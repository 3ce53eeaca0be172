#pragma once
// The test host's line protocol: one JSON object a line on standard input,
// {"cmd": "<command name>", "args": {...}} ("args" may be left out), answered by one line on
// standard output, {"ok": <value>} or {"error": "<text>"}.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "main/commands/command.hpp"
#include "platform/result.hpp"

namespace app {

struct HostRequest {
    std::string command;
    nlohmann::json arguments;
};

Result<HostRequest> parse_request_line(std::string_view line);

std::string answer_line(const CommandReply& reply);

}  // namespace app
