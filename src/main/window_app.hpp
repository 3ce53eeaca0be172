#pragma once
// The main window of the application context: its settings, its pages from the embedded front end
// and its invocations handed to the command handler.
#include <filesystem>
#include <functional>

#include "main/app_config.hpp"
#include "platform/webkit_window.hpp"

namespace app {

struct WindowRun {
    const AppContext& context;
    std::filesystem::path data_folder;  // the web view keeps its storage in "webview" below it
    platform::InvokeHandler invoke;
    std::function<void()> on_close_requested;
    bool test_control = false;
};

// Shows the main window and returns once it has been closed.
Status run_main_window(WindowRun run);

}  // namespace app
