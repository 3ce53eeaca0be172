// The two commands of printing a sheet by hand, in process so that the test can hold the back-end
// lock and set the runtime's state as a watch run does: bad identifiers and copy counts are
// refused without waiting for the lock, and while watching runs, a dry run too, neither command
// goes further.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/app_config.hpp"
#include "main/command_handler.hpp"
#include "main/startup.hpp"
#include "support/temp_folder.hpp"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

class SheetCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        // The data folder lies in the temporary home, so each test starts with a back end that has
        // no presets.
        auto started = app::start_backend({app::build_config().identifier, home.path() / "data"});
        ASSERT_TRUE(started) << started.error();
        backend = *started;
        handler.emplace(app::CommandContext{runtime, backend, nullptr});
    }
    void TearDown() override {
        // The handler is dropped before the runtime it was given is stopped, so the test holds no
        // handler on a stopped runtime.
        handler.reset();
        runtime->stop();
    }

    std::future<app::CommandReply> invoke(const std::string& command, const Json& arguments) {
        // A promise can be moved but not copied, and the reply may arrive after this function has
        // returned. The shared pointer lets the callback keep it alive, even when the caller has
        // stopped waiting.
        auto answered = std::make_shared<std::promise<app::CommandReply>>();
        auto future = answered->get_future();
        handler->invoke(command, arguments,
                        [answered](app::CommandReply reply) { answered->set_value(reply); });
        return future;
    }
    std::string error_of(const std::string& command, const Json& arguments) {
        auto future = invoke(command, arguments);
        // The limit turns a command that never answers into a failed comparison instead of a
        // hanging test run.
        if (future.wait_for(20s) != std::future_status::ready)
            return "(no answer)";
        const app::CommandReply reply = future.get();
        // A success is put in parentheses, so it cannot be taken for one of the expected error
        // texts.
        return reply ? "(answered " + reply->text() + ")" : reply.error();
    }

    testing_support::TempFolder home;
    std::shared_ptr<platform::AsyncRuntime> runtime = std::make_shared<platform::AsyncRuntime>();
    std::shared_ptr<app::Backend> backend;
    std::optional<app::CommandHandler> handler;
};

Json prepare(std::string event_id, std::string sheet_id, std::uint32_t copies) {
    return {{"eventId", event_id}, {"sheetId", sheet_id}, {"presetId", "p"}, {"copies", copies}};
}

TEST_F(SheetCommands, BadIdentifiersAndCopiesAreRefusedBeforeTheBackEndLock) {
    // The test keeps the lock through all the refusals below. A command that needed it first would
    // get no further and come back as "(no answer)".
    auto held = backend->backend_lock->try_once();
    ASSERT_TRUE(held);
    const std::string invalid = "Invalid preset identifier.";
    const std::string copies = "Choose 1\u201399 copies.";
    // Each row has one fault. The identifiers are too long at 101 characters, empty, or contain a
    // dot or a space; the copies are 0 and 100, just outside both ends of the range.
    const std::vector<std::pair<Json, std::string>> cases{
        {prepare(std::string(101, 'e'), "1", 1), invalid},
        {prepare("", "1", 1), invalid},
        {prepare("ev.1", "1", 1), invalid},
        {prepare("ev 1", "1", 1), invalid},
        {prepare("ev-1", std::string(101, '1'), 1), invalid},
        {prepare("ev-1", "", 1), invalid},
        {prepare("ev-1", "1.5", 1), invalid},
        {prepare("ev-1", "1", 0), copies},
        {prepare("ev-1", "1", 100), copies},
    };
    for (const auto& [arguments, text] : cases)
        EXPECT_EQ(error_of("live_events_prepare_sheet", arguments), text) << arguments.dump();
    for (const std::string& id : {std::string(101, 's'), std::string(), std::string("sheet.print")})
        EXPECT_EQ(error_of("live_events_print_sheet",
                           {{"preparationId", id}, {"allowMarginClipping", false}}),
                  invalid)
            << id;
    // 1 and 99 pass on to the lock, which the test holds, and on to the preset once it is free.
    std::vector<std::future<app::CommandReply>> waiting;
    for (const std::uint32_t count : {1u, 99u}) {
        waiting.push_back(invoke("live_events_prepare_sheet", prepare("ev-1", "1", count)));
        // Still having no answer after 300 ms shows that the count was accepted, since a refusal
        // comes without the lock.
        EXPECT_EQ(waiting.back().wait_for(300ms), std::future_status::timeout) << count;
    }
    // Letting go of the lock frees both waiting commands, which then fail on the preset "p", as
    // the new data folder has none.
    held.reset();
    for (auto& answer : waiting) {
        ASSERT_EQ(answer.wait_for(20s), std::future_status::ready);
        const app::CommandReply reply = answer.get();
        // An unexpected success becomes an empty string and fails the comparison.
        EXPECT_EQ(reply ? std::string() : reply.error(),
                  "That preset no longer exists. Choose or create a preset.");
    }
}

TEST_F(SheetCommands, WhileWatchingRunsNeitherCommandGoesFurther) {
    const std::string watching = "Stop monitoring before manually printing an event sheet.";
    for (const bool simulate : {false, true}) {
        live_events::View view;
        view.running = true;
        view.simulate = simulate;
        view.account_id = 7;
        backend->live_events_runtime->set_view(view);
        // The preset "p" does not exist here either, so getting this text shows that the check for
        // a running watch comes before the preset is looked up.
        EXPECT_EQ(error_of("live_events_prepare_sheet", prepare("ev-1", "1", 2)), watching);
        EXPECT_EQ(error_of("live_events_print_sheet",
                           {{"preparationId", "sheet-print-1"}, {"allowMarginClipping", true}}),
                  watching);
    }
    // An empty view ends the watch. The same print request now gets past that check and stops at
    // the next one, because no sheet has been prepared.
    backend->live_events_runtime->set_view({});
    EXPECT_EQ(error_of("live_events_print_sheet",
                       {{"preparationId", "sheet-print-1"}, {"allowMarginClipping", true}}),
              "Preview the sheet with your chosen preset and copies first.");
}

}  // namespace
