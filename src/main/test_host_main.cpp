// corvanta-test-host: the real back end and command handler without a window, for tests. Reads
// one request a line from standard input and answers each, in order, before reading the next; at
// the end of input it exits as the application does when its window closes.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "main/app_config.hpp"
#include "main/command_handler.hpp"
#include "main/commands/start_automation.hpp"
#include "main/frontend_server.hpp"
#include "main/runtimes.hpp"
#include "main/startup.hpp"
#include "main/test_host_clock.hpp"
#include "main/test_host_file_calls.hpp"
#include "main/test_host_options.hpp"
#include "main/test_host_protocol.hpp"
#include "main/test_host_scripted_dialogs.hpp"
#include "platform/system_allocator.hpp"

namespace {

constexpr int kUsageError = 2;
constexpr int kStartupFailed = 1;

void print_error(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

Result<std::shared_ptr<app::ScriptedDialogs>> dialogs_for(const app::TestHostOptions& options) {
    if (options.dialogs)
        return app::ScriptedDialogs::from_file(*options.dialogs);
    return app::ScriptedDialogs::from_text("");
}

app::CommandReply invoke_and_wait(app::CommandHandler& handler, platform::ManualClock* clock,
                                  app::HostRequest request) {
    if (auto advanced = app::answer_clock_request(clock, request))
        return std::move(*advanced);
    std::promise<app::CommandReply> answered;
    auto answer = answered.get_future();
    handler.invoke(std::move(request.command), std::move(request.arguments),
                   [&answered](app::CommandReply reply) { answered.set_value(std::move(reply)); });
    return answer.get();
}

// POST /ipc of --serve: the same request and answer lines as standard input.
app::RequestAnswerer answer_over_http(app::CommandHandler& handler, platform::ManualClock* clock) {
    return [&handler, clock](std::string line, std::function<void(std::string)> done) {
        auto request = app::parse_request_line(line);
        if (!request) {
            done(app::answer_line(fail(request.error())));
            return;
        }
        if (auto advanced = app::answer_clock_request(clock, *request)) {
            done(app::answer_line(*advanced));
            return;
        }
        handler.invoke(
            std::move(request->command), std::move(request->arguments),
            [done = std::move(done)](app::CommandReply reply) { done(app::answer_line(reply)); });
    };
}

// The next line of standard input, read with read(2) rather than stdio: the installer hand-over
// flushes every stdio stream before it ends the process, which would wait forever on the lock a
// reader blocked inside stdin holds while a request over POST /ipc runs. At the end of input the
// last unfinished line counts, as with std::getline.
class InputLines {
  public:
    bool next(std::string& line) {
        for (;;) {
            if (const auto end = pending_.find('\n', scanned_); end != std::string::npos) {
                line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                scanned_ = 0;
                return true;
            }
            // Only what comes next is searched: a request line may be a hundred megabytes.
            scanned_ = pending_.size();
            char chunk[65536];
            const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                line = std::move(pending_);
                pending_.clear();
                scanned_ = 0;
                return !line.empty();
            }
            pending_.append(chunk, static_cast<std::size_t>(got));
        }
    }

  private:
    std::string pending_;
    std::size_t scanned_ = 0;
};

void serve_lines(app::CommandHandler& handler, platform::ManualClock* clock) {
    InputLines input;
    std::string line;
    while (input.next(line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        auto request = app::parse_request_line(line);
        const app::CommandReply reply =
            request ? invoke_and_wait(handler, clock, std::move(*request)) : fail(request.error());
        std::cout << app::answer_line(reply) << '\n' << std::flush;
    }
}

// Counted file calls for hot-folder runs, only when an option asks for them. Never freed: runs
// still on the workers may call it until the process ends.
Status count_file_calls(const app::TestHostOptions& options) {
    if (!options.kill_before_file_call && !options.kill_after_file_call && !options.file_call_log)
        return {};
    auto files = app::CountingFileSystem::make(
        platform::system_file_system(),
        {.before = options.kill_before_file_call, .after = options.kill_after_file_call},
        options.file_call_log);
    if (!files)
        return fail(files.error());
    app::use_automation_file_system(*std::move(files).take().release());
    return {};
}

// The application's runtimes with the test host's data folder, update and account settings, and
// with --manual-clock a run time whose time only the tests move on.
app::RuntimeOptions runtime_options(const app::TestHostOptions& options) {
    return {.backend = {app::build_config().identifier, options.data_dir,
                        app::test_host_update_settings(options),
                        app::test_host_cloud_settings(options)},
            .manual_clock = options.manual_clock};
}

}  // namespace

int main(int argc, char** argv) {
    platform::bound_allocator();
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    auto options = app::parse_test_host_options(arguments);
    if (!options) {
        print_error(options.error());
        return kUsageError;
    }
    auto dialogs = dialogs_for(*options);
    if (!dialogs) {
        print_error(dialogs.error());
        return kUsageError;
    }
    if (Status counting = count_file_calls(*options); !counting) {
        print_error(counting.error());
        return kUsageError;
    }
    auto runtimes = app::start_runtimes(runtime_options(*options));
    if (!runtimes) {
        print_error(runtimes.error());
        return kStartupFailed;
    }

    // Owned by the run time, which outlives every request that advances it.
    platform::ManualClock* const manual_clock = runtimes->manual_clock;
    app::CommandHandler handler({runtimes->run_time, runtimes->backend, *dialogs,
                                 std::make_shared<app::ScriptedDocumentOpener>(*dialogs),
                                 app::cups_print_system});
    std::unique_ptr<app::FrontendServer> server;
    if (options->serve_port) {
        auto served = app::serve_frontend(*options->serve_port, app::embedded_asset_table(),
                                          answer_over_http(handler, manual_clock));
        if (!served) {
            print_error(served.error());
            return kStartupFailed;
        }
        server = std::move(served).take();
    }
    serve_lines(handler, manual_clock);
    // Before the server waits for its requests: a sign-in or an update download among them ends
    // first, as in the window application, which stops them as soon as its window is gone.
    app::on_exit_requested(*runtimes->backend);
    app::stop_runtimes(*runtimes, [&server] { server.reset(); });
    return 0;
}
