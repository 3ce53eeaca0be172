// assistant_start in process while the back-end lock is held, as an install holds it: arguments
// the start refuses are answered at once; any other start waits for the lock and runs after it.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "main/command_handler.hpp"
#include "main/startup.hpp"
#include "main/test_host_scripted_dialogs.hpp"
#include "support/temp_folder.hpp"

namespace {

using namespace std::chrono_literals;
using app::CommandReply;

class AssistantStartCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        auto started = app::start_backend({"com.corvanta.assist", folder.path() / "data"});
        ASSERT_TRUE(started) << started.error();
        auto dialogs = app::ScriptedDialogs::from_text("");
        ASSERT_TRUE(dialogs) << dialogs.error();
        context = {std::make_shared<platform::AsyncRuntime>(2, 2), *started, *dialogs};
    }

    std::future<CommandReply> start(app::CommandHandler& handler, nlohmann::json arguments) {
        auto answered = std::make_shared<std::promise<CommandReply>>();
        handler.invoke("assistant_start", std::move(arguments),
                       [answered](CommandReply reply) { answered->set_value(std::move(reply)); });
        return answered->get_future();
    }

    testing_support::TempFolder folder;
    app::CommandContext context;
};

TEST_F(AssistantStartCommand, RefusedArgumentsAnswerAtOnceAndAStartWaitsForTheBackEndLock) {
    app::CommandHandler handler(context);
    auto held = context.backend->backend_lock->try_once();
    ASSERT_TRUE(held);

    auto refused = start(
        handler,
        {{"port", 1023}, {"allowLan", false}, {"presetIds", nlohmann::json::array({"preset-a"})}});
    ASSERT_EQ(refused.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(refused.get().error(), "Choose a port from 1024 and at least one allowed preset");

    auto waiting = start(
        handler,
        {{"port", 1024}, {"allowLan", false}, {"presetIds", nlohmann::json::array({"preset-a"})}});
    EXPECT_EQ(waiting.wait_for(200ms), std::future_status::timeout);
    held->release();
    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
    // No saved state holds that preset: the start ran, and refused it.
    EXPECT_EQ(waiting.get().error(), "That preset no longer exists. Choose or create a preset.");
}

}  // namespace
