// The back-end lock while a printer's settings dialog is open, in process so that the test holds
// the dialog open: commands that wait for the lock wait for the dialog, get_printers does not.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <optional>

#include "main/app_config.hpp"
#include "main/command_handler.hpp"
#include "main/startup.hpp"
#include "support/held_settings_dialogs.hpp"
#include "support/manual_session.hpp"
#include "support/test_host.hpp"

namespace {

using manual::Json;
using namespace std::chrono_literals;

using HeldDialogs = testing_support::HeldSettingsDialogs;

// Runs a backend and a command handler on a temporary data folder, with dialogs that stay open
// until the test answers them. Commands are sent without waiting, so several can be pending at
// once.
class SettingsLock : public testing::Test {
  protected:
    void SetUp() override {
        manual::use_test_printers();
        auto started = app::start_backend({app::build_config().identifier, home.path() / "data"});
        ASSERT_TRUE(started) << started.error();
        backend = *started;
        handler.emplace(
            app::CommandContext{runtime, backend, dialogs, nullptr, app::cups_print_system});
    }
    // The handler goes before the runtime stops, because it was built on that runtime. Resetting
    // it is also fine when SetUp stopped early and never filled it.
    void TearDown() override {
        handler.reset();
        runtime->stop();
    }

    std::future<app::CommandReply> invoke(const std::string& command, const Json& arguments) {
        // The promise is shared with the callback because the reply may come long after this
        // function has returned, as it does for a command held up by the dialog.
        auto answered = std::make_shared<std::promise<app::CommandReply>>();
        auto future = answered->get_future();
        handler->invoke(command, arguments,
                        [answered](app::CommandReply reply) { answered->set_value(reply); });
        return future;
    }
    Json ok(const std::string& command, const Json& arguments) {
        auto future = invoke(command, arguments);
        EXPECT_EQ(future.wait_for(20s), std::future_status::ready) << command;
        app::CommandReply reply = future.get();
        EXPECT_TRUE(reply) << command << ": " << (reply ? "" : reply.error());
        return reply ? reply->tree() : Json();
    }

    testing_support::TempDir home;
    std::shared_ptr<platform::AsyncRuntime> runtime = std::make_shared<platform::AsyncRuntime>();
    std::shared_ptr<HeldDialogs> dialogs = std::make_shared<HeldDialogs>();
    std::shared_ptr<app::Backend> backend;
    std::optional<app::CommandHandler> handler;
};

TEST_F(SettingsLock, GetAppStateWaitsForTheOpenDialogAndGetPrintersDoesNot) {
    std::string photo;
    // Presets refer to a printer by id, so the id is looked up by queue name first. If no queue
    // matched, the id would stay empty.
    for (const Json& printer : ok("get_printers", Json::object())) {
        if (printer.at("name") == "photo")
            photo = printer.at("id");
    }
    const Json form{{"name", "Held"}, {"printerId", photo}};
    const std::string id = ok("save_preset", {{"preset", form}}).at("id");

    auto settings = invoke("open_print_settings", {{"presetId", id}});
    // The dialog must be open before get_app_state is sent. Sent earlier, that command could get
    // the lock first and answer at once, and the timeout expected below would not happen.
    ASSERT_TRUE(dialogs->wait_until_open());
    EXPECT_EQ(dialogs->asked().printer, "photo");
    EXPECT_FALSE(dialogs->asked().media.empty()) << "the dialog is offered the queue's paper";

    auto state = invoke("get_app_state", Json::object());
    auto printers = invoke("get_printers", Json::object());
    // Waiting for get_printers first shows that commands are still being served. The 300 ms
    // without an answer from get_app_state, which was sent earlier, then points to the lock and
    // not to a slow start.
    ASSERT_EQ(printers.wait_for(20s), std::future_status::ready);
    EXPECT_TRUE(printers.get());
    EXPECT_EQ(state.wait_for(300ms), std::future_status::timeout);
    EXPECT_EQ(settings.wait_for(0s), std::future_status::timeout);

    // Closing the dialog ends open_print_settings, which frees the lock, so both pending commands
    // must now finish. A cancel counts as a successful reply with "saved" false.
    dialogs->cancel();
    ASSERT_EQ(settings.wait_for(20s), std::future_status::ready);
    app::CommandReply cancelled = settings.get();
    ASSERT_TRUE(cancelled) << cancelled.error();
    EXPECT_EQ(cancelled->tree().at("saved"), false);
    ASSERT_EQ(state.wait_for(20s), std::future_status::ready);
    app::CommandReply view = state.get();
    ASSERT_TRUE(view) << view.error();
    EXPECT_EQ(view->tree().at("presets").size(), 1u);
}

}  // namespace
