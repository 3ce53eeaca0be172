/*
 * Reports the watching state and takes stop requests. While a watcher runs, the state comes
 * straight from the runtime; otherwise it is refreshed from the account's folder under the backend
 * lock.
 */
#include "main/commands/live_events_state_commands.hpp"

#include <memory>
#include <utility>

#include "live_events/folders.hpp"
#include "live_events/local_account.hpp"
#include "live_events/state_refresh.hpp"
#include "main/commands/command_reply.hpp"
#include "main/commands/live_events_commands.hpp"

namespace app {

namespace {

// Keeps a refresh error apart from a failure of the job that ran it.
struct ViewAnswer {
    Result<live_events::View> view;
};

}  // namespace

platform::Task<CommandReply> live_events_state_command(CommandContext context,
                                                       Arguments arguments) {
    const std::shared_ptr<live_events::Runtime> runtime = context.backend->live_events_runtime;
    // Answers from memory, with no lock, account lookup or source check.
    if (runtime->running())
        co_return command_reply(Result<live_events::View>(runtime->view()));
    const events_api::Source source = source_of(arguments);
    if (Status allowed = live_events::ensure_source(source); !allowed)
        co_return fail(std::move(allowed).error());

    auto finding =
        live_events::local_account(*context.runtime, context.backend->auth_state->runtime,
                                   "Sign in to CORVANTA to view event activity.");
    CO_TRY(account, finding);

    // Without the argument, the simulated folder is shown.
    const bool simulate = arguments.optional<bool>("simulate").value_or(true);
    const auto folder = live_events::watch_folder(
        live_events::account_folder(context.backend->data_dir, *account), simulate);
    const auto held = co_await context.backend->backend_lock->wait();
    // Captures the shared pointer by value, so the runtime stays alive for the job.
    auto refreshing = platform::run_blocking(*context.runtime, [runtime, folder, source] {
        return ViewAnswer{live_events::refresh_state(*runtime, folder, source)};
    });
    Result<ViewAnswer> answer = co_await std::move(refreshing);
    // Covers the job failing; a refresh error goes out through the reply below with its own text.
    if (!answer)
        co_return fail("Account operation was interrupted.");
    co_return command_reply(std::move(answer->view));
}

// Raises the request and returns null at once, without waiting for the lock or for the watcher to
// end.
CommandReply live_events_stop_command(const CommandContext& context, const Arguments&) {
    context.backend->live_events_runtime->request_stop();
    return nlohmann::json(nullptr);
}

}  // namespace app
