#pragma once
// The test host's manual clock (--manual-clock): the run time's time stands still until a test
// moves it on with {"cmd": "advance_clock", "args": {"milliseconds": N}}, answered {"ok": null}
// once the waits that came due are resumed. Without the option that request is a command like
// any other, which the handler does not know.
#include <optional>
#include <string_view>

#include "main/commands/command.hpp"
#include "main/test_host_protocol.hpp"
#include "platform/async_clock.hpp"

namespace app {

inline constexpr std::string_view advance_clock_command = "advance_clock";

// The answer to the clock's own request; none for any other request or without a manual clock.
std::optional<CommandReply> answer_clock_request(platform::ManualClock* clock,
                                                 const HostRequest& request);

}  // namespace app
