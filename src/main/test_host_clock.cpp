/*
 * Moves the manual clock on when a request asks for it, and answers any other request with no
 * value so that the caller passes it to the command handler.
 */
#include "main/test_host_clock.hpp"

#include <chrono>
#include <cstdint>

namespace app {

std::optional<CommandReply> answer_clock_request(platform::ManualClock* clock,
                                                 const HostRequest& request) {
    if (clock == nullptr || request.command != advance_clock_command)
        return std::nullopt;
    const auto milliseconds = request.arguments.find("milliseconds");
    // The type is tested before the value is read: 0 is accepted, while 1.5, "5" and -1 get the
    // error answer.
    if (milliseconds == request.arguments.end() || !milliseconds->is_number_integer() ||
        milliseconds->get<std::int64_t>() < 0)
        return CommandReply(fail("advance_clock needs \"milliseconds\", a whole number from 0"));
    clock->advance(std::chrono::milliseconds(milliseconds->get<std::int64_t>()));
    return CommandReply(nlohmann::json(nullptr));
}

}  // namespace app
