/*
 * Starts a back end inside the test process, with its data in a temporary home, and puts a command
 * handler over it so that tests call commands without a front end. Commands go through invoke: ok
 * waits for its future and unwraps the reply, and printer_id searches the answer that ok gets for
 * get_printers.
 */
#include "calibration_commands/support_in_process.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>

#include "main/app_config.hpp"
#include "main/startup.hpp"

namespace calibration_support {

InProcessBackend::InProcessBackend(std::shared_ptr<platform::SystemDialogs> dialogs) {
    manual::use_test_printers();
    auto started = app::start_backend({app::build_config().identifier, home_.path() / "data"});
    if (!started)
        throw std::runtime_error(started.error());
    context_ = app::CommandContext{std::make_shared<platform::AsyncRuntime>(), *started,
                                   std::move(dialogs), nullptr, app::cups_print_system};
    handler_.emplace(context_);
}

InProcessBackend::~InProcessBackend() {
    // The handler was built from the context, so it goes before the run time in that context
    // stops.
    handler_.reset();
    context_.runtime->stop();
}

std::future<app::CommandReply> InProcessBackend::invoke(const std::string& command,
                                                        const manual::Json& arguments) {
    // The callback shares the promise, so an answer may arrive after this function has returned.
    auto answered = std::make_shared<std::promise<app::CommandReply>>();
    auto future = answered->get_future();
    handler_->invoke(command, arguments,
                     [answered](app::CommandReply reply) { answered->set_value(reply); });
    return future;
}

manual::Json InProcessBackend::ok(const std::string& command, const manual::Json& arguments) {
    auto future = invoke(command, arguments);
    if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
        throw std::runtime_error(command + " did not answer");
    app::CommandReply reply = future.get();
    // A refusal marks the test as failed and the caller goes on with a null value; a missing
    // answer throws above.
    EXPECT_TRUE(reply) << command << ": " << (reply ? "" : reply.error());
    return reply ? reply->tree() : manual::Json();
}

std::string InProcessBackend::printer_id(const std::string& queue) {
    for (const manual::Json& printer : ok("get_printers", manual::Json::object())) {
        if (printer.at("name") == queue)
            return printer.at("id");
    }
    throw std::runtime_error("no printer " + queue);
}

}  // namespace calibration_support
