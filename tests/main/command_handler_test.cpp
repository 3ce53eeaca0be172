// The command handler in process: what the test host's JSON-only protocol cannot carry (a bytes
// payload), on which thread each command answers, and how task bodies are run.
#include "main/command_handler.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "main/startup.hpp"
#include "main/test_host_scripted_dialogs.hpp"
#include "support/test_host.hpp"

namespace {

using namespace std::chrono_literals;
using app::CommandReply;

// Runs app::CommandHandler in this process against a back end started in a temporary folder, and
// checks what it replies and, where that matters, on which thread and how early. The fixture
// builds one context of runtime, back end and dialogs, and its invoke helpers turn the reply
// callback into a blocking call that yields an Answer. Some tests use the application's own
// command table; others pass kTaskTable, whose small coroutine bodies expose return values,
// exceptions and lock waits. Tests about waiting take backend_lock first and expect the waiting
// task to finish only after they release it.
struct Answer {
    std::thread::id thread;
    bool before_return;
    CommandReply reply;
};

class CommandHandlerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto started = app::start_backend({"com.corvanta.assist", folder.path() / "data"});
        ASSERT_TRUE(started) << started.error();
        // Dialogs without answers: a command that asks for one fails instead of waiting.
        auto dialogs = app::ScriptedDialogs::from_text("");
        ASSERT_TRUE(dialogs) << dialogs.error();
        context = {std::make_shared<platform::AsyncRuntime>(2, 2), *started, *dialogs};
    }

    // Invokes and waits for the one answer, noting where and when it came.
    Answer invoke(app::CommandHandler& handler, std::string name, nlohmann::json arguments) {
        // The callback may run on another thread, even after the timeout below has thrown and this
        // frame is gone, so it shares ownership of the promise and the flag instead of referring
        // to locals.
        auto answered = std::make_shared<std::promise<Answer>>();
        auto returned = std::make_shared<std::atomic<bool>>(false);
        handler.invoke(
            std::move(name), std::move(arguments), [answered, returned](CommandReply reply) {
                // The flag is still false while the handler answers inside its own invoke(). A
                // task on another thread can be that quick too, so before_return alone does not
                // prove that the reply came on the invoking thread.
                answered->set_value(
                    Answer{std::this_thread::get_id(), !returned->load(), std::move(reply)});
            });
        returned->store(true);
        auto future = answered->get_future();
        if (future.wait_for(10s) != std::future_status::ready)
            throw std::runtime_error("no answer");
        return future.get();
    }

    Answer invoke(std::string name, nlohmann::json arguments) {
        app::CommandHandler handler(context);
        return invoke(handler, std::move(name), std::move(arguments));
    }

    // Declared before context and therefore destroyed after it: the fixture lets go of its back
    // end before the folder object goes.
    testing_support::TempDir folder;
    app::CommandContext context;
};

TEST_F(CommandHandlerTest, BytesPayloadIsRefusedAtTheFirstParameter) {
    const auto bytes = nlohmann::json::binary({0x25, 0x50, 0x44, 0x46});
    EXPECT_EQ(invoke("select_preset", bytes).reply.error(),
              "invalid args `presetId` for command `select_preset`: command select_preset expected "
              "a value for key presetId but the IPC call used a bytes payload");
    EXPECT_EQ(invoke("assistant_start", bytes).reply.error(),
              "invalid args `port` for command `assistant_start`: command assistant_start expected "
              "a value for key port but the IPC call used a bytes payload");
    // A command that takes no JSON argument has nothing to refuse.
    Answer cancel = invoke("auth_cancel", bytes);
    ASSERT_TRUE(cancel.reply);
    EXPECT_EQ(*cancel.reply, nlohmann::json(nullptr));
}

TEST_F(CommandHandlerTest, TwelveCommandsAnswerOnTheInvokingThreadTheRestFromTasks) {
    const std::set<std::string> on_invoking_thread{
        "stop_automation",     "get_automation_state",
        "booth_read_cube",     "booth_capture_capabilities",
        "update_preferences",  "update_status",
        "live_events_stop",    "assistant_status",
        "assistant_stop",      "auth_cancel",
        "auth_reopen_browser", "auth_pending_url"};
    app::CommandHandler handler(context);
    std::size_t commands = 0;
    for (const app::Command& command : app::command_table()) {
        ++commands;
        const std::string name(command.name);
        // Empty arguments are enough: a command with a required key answers an error, and that
        // answer too must come from the thread expected for the command.
        Answer answer = invoke(handler, name, nlohmann::json::object());
        const bool here = answer.thread == std::this_thread::get_id() && answer.before_return;
        EXPECT_EQ(here, on_invoking_thread.contains(name)) << name;
        if (!here) {
            // `here` is also false when just one half of it fails, so the thread is checked on its
            // own. Whether the task answered before invoke() returned is left open, since it can
            // win that race.
            EXPECT_NE(answer.thread, std::this_thread::get_id()) << name;
        }
    }
    EXPECT_EQ(commands, 76u);
}

TEST_F(CommandHandlerTest, UnknownNameIsAnsweredAtOnce) {
    Answer answer = invoke("get_printer", nlohmann::json::object());
    EXPECT_TRUE(answer.before_return);
    EXPECT_EQ(answer.reply.error(), "Command get_printer not found");
}

TEST_F(CommandHandlerTest, AuthCancelRaisesTheSignInGenerationByOne) {
    // The counter belongs to the back end, not to a handler. Both calls below build a handler of
    // their own, yet the count goes from 0 to 2.
    auto& generation = context.backend->auth_state->runtime->generation;
    EXPECT_EQ(generation.load(), 0u);
    invoke("auth_cancel", nlohmann::json::object());
    invoke("auth_cancel", nlohmann::json::object());
    EXPECT_EQ(generation.load(), 2u);
}

// A table of commands with task bodies, as a subsystem adds them.
constexpr std::array<app::Parameter, 1> kCopies{
    app::Parameter{"copies", app::ArgumentKind::UnsignedInteger32, app::Presence::Optional}};

// The parameters are taken by value so that they live in the coroutine frame across the co_await.
// The job captures only the JSON value it needs. An absent optional reads as null and counts as 1,
// while {"copies": 4} gives 4.
platform::Task<CommandReply> count_on_pool(app::CommandContext context, app::Arguments arguments) {
    const nlohmann::json copies = arguments.value("copies");
    auto job = [copies] { return copies.is_null() ? 1 : copies.get<int>(); };
    auto counted = co_await platform::run_blocking(*context.runtime, std::move(job));
    co_return nlohmann::json(*counted);
}

// The co_return is never reached, but it makes this function a coroutine. Without it the exception
// would leave the plain call itself instead of arising in a task body.
platform::Task<CommandReply> throw_in_body(app::CommandContext, app::Arguments) {
    throw std::runtime_error("driver crashed");
    co_return nlohmann::json(nullptr);
}

// The guard is a local of the coroutine, so the lock stays held until the body has finished.
platform::Task<CommandReply> wait_for_lock(app::CommandContext context, app::Arguments) {
    auto guard = co_await context.backend->backend_lock->wait();
    co_return nlohmann::json("printed");
}

const std::array<app::Command, 3> kTaskTable{{
    {"count_copies", app::RunsOn::Task, kCopies, nullptr, count_on_pool},
    {"throw_in_body", app::RunsOn::Task, {}, nullptr, throw_in_body},
    {"wait_for_lock", app::RunsOn::Task, {}, nullptr, wait_for_lock},
}};

TEST_F(CommandHandlerTest, TaskBodyGetsItsArgumentsAndAnswersItsValue) {
    app::CommandHandler handler(context, kTaskTable);
    EXPECT_EQ(*invoke(handler, "count_copies", {{"copies", 4}}).reply, nlohmann::json(4));
    EXPECT_EQ(*invoke(handler, "count_copies", nlohmann::json::object()).reply, nlohmann::json(1));
    EXPECT_EQ(invoke(handler, "count_copies", {{"copies", "4"}}).reply.error(),
              "invalid args `copies` for command `count_copies`: invalid type: string \"4\", "
              "expected u32");
}

TEST_F(CommandHandlerTest, TaskBodyThatThrowsAnswersTheRunTimesDescription) {
    app::CommandHandler handler(context, kTaskTable);
    EXPECT_EQ(invoke(handler, "throw_in_body", nlohmann::json::object()).reply.error(),
              "The background task failed: driver crashed");
}

TEST_F(CommandHandlerTest, WaitingTaskHoldsBackNoOtherInvocation) {
    app::CommandHandler handler(context, kTaskTable);
    auto held = context.backend->backend_lock->try_once();
    ASSERT_TRUE(held);
    std::promise<CommandReply> printed;
    handler.invoke("wait_for_lock", nlohmann::json::object(),
                   [&printed](CommandReply reply) { printed.set_value(std::move(reply)); });
    // Sent while the first task is still waiting for the lock; the reply 2 shows that the wait
    // does not occupy the handler or the runtime.
    EXPECT_EQ(*invoke(handler, "count_copies", {{"copies", 2}}).reply, nlohmann::json(2));

    auto waiting = printed.get_future();
    EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
    held->release();
    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(*waiting.get(), nlohmann::json("printed"));
}

// assistant_start while the back-end lock is held, as an install holds it: arguments the start
// refuses are answered at once; any other start waits for the lock and runs after it.
using AssistantStartCommand = CommandHandlerTest;

// Returns at once with a future, unlike the fixture's invoke, because the caller must be able to
// release the lock while the command is still waiting. The callback keeps the promise alive after
// this function returns.
std::future<CommandReply> start_assistant(app::CommandHandler& handler, nlohmann::json arguments) {
    auto answered = std::make_shared<std::promise<CommandReply>>();
    handler.invoke("assistant_start", std::move(arguments),
                   [answered](CommandReply reply) { answered->set_value(std::move(reply)); });
    return answered->get_future();
}

TEST_F(AssistantStartCommand, RefusedArgumentsAnswerAtOnceAndAStartWaitsForTheBackEndLock) {
    app::CommandHandler handler(context);
    auto held = context.backend->backend_lock->try_once();
    ASSERT_TRUE(held);

    auto refused = start_assistant(
        handler,
        {{"port", 1023}, {"allowLan", false}, {"presetIds", nlohmann::json::array({"preset-a"})}});
    ASSERT_EQ(refused.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(refused.get().error(), "Choose a port from 1024 and at least one allowed preset");

    // Only the port differs from the refused call: 1023 fails the argument check without needing
    // the lock, while 1024 passes it and has to wait.
    auto waiting = start_assistant(
        handler,
        {{"port", 1024}, {"allowLan", false}, {"presetIds", nlohmann::json::array({"preset-a"})}});
    EXPECT_EQ(waiting.wait_for(200ms), std::future_status::timeout);
    held->release();
    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
    // No saved state holds that preset: the start ran, and refused it.
    EXPECT_EQ(waiting.get().error(), "That preset no longer exists. Choose or create a preset.");
}

}  // namespace
