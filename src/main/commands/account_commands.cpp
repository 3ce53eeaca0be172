/*
 * Runs sign-in, session restore and sign-out as blocking jobs on the runtime, while cancel, the
 * pending address and reopening the browser answer directly. The three jobs go through
 * run_account_job, which turns the job's account view or error into the reply. Cancelling does not
 * touch a running job; it only advances the generation counter on the auth runtime that the jobs
 * share.
 */
#include "main/commands/account_commands.hpp"

#include <memory>
#include <utility>

#include "auth/loopback_sign_in.hpp"
#include "main/commands/command_reply.hpp"

namespace app {

namespace {

// A blocking job's own answer, kept apart from the job failing by throwing.
struct AccountAnswer {
    Result<auth::View> view;
};

// Unwraps two layers of failure. If the job itself did not finish, the outer result is empty and
// the caller's fixed text is sent; otherwise the inner result goes out with its own view or error.
template <class Job>
platform::Task<CommandReply> run_account_job(CommandContext context, Job job,
                                             const char* interrupted_text) {
    auto running = platform::run_blocking(*context.runtime, std::move(job));
    Result<AccountAnswer> answer = co_await std::move(running);
    if (!answer)
        co_return fail(interrupted_text);
    co_return command_reply(std::move(answer->view));
}

std::shared_ptr<auth::Runtime> account(const CommandContext& context) {
    return context.backend->auth_state->runtime;
}

}  // namespace

platform::Task<CommandReply> auth_sign_in_command(CommandContext context, Arguments arguments) {
    const bool manual = arguments.optional<bool>("manualBrowser").value_or(false);
    // The job captures its own shared pointer to the auth runtime, because the context is moved
    // away below and the job may still be running on another thread.
    auto job = [runtime = account(context), manual] {
        return AccountAnswer{runtime->sign_in(manual)};
    };
    return run_account_job(std::move(context), std::move(job), "Sign-in was interrupted.");
}

platform::Task<CommandReply> auth_session_command(CommandContext context, Arguments arguments) {
    const bool recheck = arguments.optional<bool>("recheck").value_or(false);
    auto job = [runtime = account(context), recheck] {
        return AccountAnswer{runtime->restore(recheck)};
    };
    return run_account_job(std::move(context), std::move(job),
                           "Account operation was interrupted.");
}

platform::Task<CommandReply> auth_sign_out_command(CommandContext context, Arguments) {
    // This is a plain function, so the stop request goes out on the call itself, before the
    // sign-out job exists and whether or not that job succeeds.
    context.backend->live_events_runtime->request_stop();
    auto job = [runtime = account(context)] { return AccountAnswer{runtime->sign_out()}; };
    return run_account_job(std::move(context), std::move(job), "Sign-out was interrupted.");
}

CommandReply auth_cancel_command(const CommandContext& context, const Arguments&) {
    account(context)->generation.fetch_add(1);
    return nlohmann::json(nullptr);
}

CommandReply auth_pending_url_command(const CommandContext& context, const Arguments&) {
    const std::optional<std::string> url = auth::auth_pending_url(*context.backend->auth_state);
    // Having no pending address is a normal answer, sent as JSON null and not as an error.
    if (!url)
        return nlohmann::json(nullptr);
    return nlohmann::json(*url);
}

CommandReply auth_reopen_browser_command(const CommandContext& context, const Arguments&) {
    return command_reply(auth::auth_reopen_browser(*context.backend->auth_state));
}

void end_pending_sign_in(Backend& backend) {
    backend.auth_state->runtime->generation.fetch_add(1);
}

}  // namespace app
