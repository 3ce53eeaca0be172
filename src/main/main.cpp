// corvanta-print: the application with its window. Creates the application context on a thread of
// its own, starts the back end, shows the main window on this thread and stops the job sources when
// the window closes.
#include <pthread.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "auth/cloud_settings.hpp"
#include "json/tree.hpp"
#include "main/app_config.hpp"
#include "main/command_handler.hpp"
#include "main/runtimes.hpp"
#include "main/startup.hpp"
#include "main/window_app.hpp"
#include "platform/gtk_display.hpp"
#include "platform/gtk_file_dialogs.hpp"
#include "platform/gtk_open.hpp"
#include "platform/gtk_window_present.hpp"
#include "platform/system_allocator.hpp"
#ifdef CORVANTA_TEST_CONTROL
#include <vector>

#include "main/test_host_options.hpp"
#endif

namespace {

constexpr int context_failed_exit = 101;
constexpr int usage_exit = 2;
constexpr int startup_failed_exit = 1;
constexpr std::size_t context_stack_size = std::size_t{8} * 1024 * 1024;
void print_error(std::string_view text) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

struct WindowOptions {
    bool test_control = false;
    // The account service to use; without one, the build's.
    std::optional<auth::CloudSettings> cloud;
};

#ifdef CORVANTA_TEST_CONTROL
// The test window's --test-control, and the test host's account options (--cloud-api HOST:PORT,
// --cloud-web HOST:PORT, --cloud-ca FILE) with the test host's closed defaults.
Result<WindowOptions> parse_window_options(int argc, char** argv) {
    WindowOptions options{.test_control = false, .cloud = std::nullopt};
    std::vector<std::string_view> account_options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--test-control") {
            options.test_control = true;
        } else if (option.starts_with("--cloud-")) {
            account_options.push_back(option);
            if (i + 1 < argc)
                account_options.emplace_back(argv[++i]);
        } else {
            return fail("Unknown option " + std::string(option) + ".");
        }
    }
    const auto account = app::parse_test_host_options(account_options);
    if (!account)
        return fail(account.error());
    options.cloud = app::test_host_cloud_settings(*account);
    return options;
}
#else
Result<WindowOptions> parse_window_options(int argc, char** argv) {
    if (argc > 1)
        return fail("Unknown option " + std::string(argv[1]) + ".");
    return WindowOptions{};
}
#endif

struct ContextThread {
    std::optional<Result<app::AppContext>> context;
};

void* create_context(void* data) {
    pthread_setname_np(pthread_self(), "app-context");
    static_cast<ContextThread*>(data)->context =
        app::create_context(app::build_config(), app::embedded_asset_table());
    return nullptr;
}

// The context is made on a thread with an 8 MiB stack, and this thread waits for it.
std::optional<Result<app::AppContext>> context_on_large_stack() {
    ContextThread thread_data;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, context_stack_size);
    pthread_t thread;
    const int created = pthread_create(&thread, &attributes, create_context, &thread_data);
    pthread_attr_destroy(&attributes);
    if (created != 0)
        return std::nullopt;
    pthread_join(thread, nullptr);
    return std::move(thread_data.context);
}

// The page's invocation, with its arguments as JSON text, handed to the command handler.
platform::InvokeHandler invoke_through(std::shared_ptr<app::CommandHandler> handler) {
    return [handler](std::string name, std::string args_json, platform::InvokeReply reply) {
        auto arguments = json::parse_tree(args_json);
        if (!arguments) {
            reply(false, "The arguments of " + name + " are not JSON: " + arguments.error());
            return;
        }
        handler->invoke(std::move(name), std::move(*arguments),
                        [reply = std::move(reply)](app::CommandReply answer) {
                            if (answer) {
                                reply(true, answer->text());
                            } else {
                                reply(false, std::move(answer).error());
                            }
                        });
    };
}

}  // namespace

int main(int argc, char** argv) {
    platform::bound_allocator();
    // Only the build the window's tests drive takes options; the installed one has none.
    const auto options = parse_window_options(argc, argv);
    if (!options) {
        print_error(options.error());
        return usage_exit;
    }

    auto context = context_on_large_stack();
    if (!context) {
        print_error("unable to create thread with 8MiB stack");
        return context_failed_exit;
    }
    if (!*context) {
        print_error("Could not create the application context: " + context->error());
        return context_failed_exit;
    }
    const app::AppContext& app_context = context->value();

    if (auto display = platform::open_display(); !display) {
        print_error("error while building Assist: " + display.error());
        return startup_failed_exit;
    }
    auto runtimes =
        app::start_runtimes({.backend = {app_context.config.identifier, std::nullopt,
                                         app::configured_update_settings(), options->cloud}});
    if (!runtimes) {
        print_error(runtimes.error());
        // A second start only points at the window already open; any other failure is shown.
        if (runtimes.error() != app::already_running_text)
            platform::show_error_message(app_context.config.product_name, runtimes.error());
        return startup_failed_exit;
    }

    auto handler = std::make_shared<app::CommandHandler>(app::CommandContext{
        runtimes->run_time, runtimes->backend, std::make_shared<platform::GtkSystemDialogs>(),
        platform::desktop_document_opener(), app::cups_print_system,
        platform::present_main_window});
    const auto shown = app::run_main_window(
        {.context = app_context,
         .data_folder = runtimes->backend->data_dir,
         .invoke = invoke_through(handler),
         .on_close_requested = [&runtimes] { app::on_exit_requested(*runtimes->backend); },
         .test_control = options->test_control});
    platform::GtkSystemDialogs::close_all();
    app::stop_runtimes(*runtimes);
    if (!shown) {
        print_error(shown.error());
        return startup_failed_exit;
    }
    return 0;
}
