/*
 * Connects the page's Assistant commands to the receiver kept in the back end's assistant_runtime.
 * Starting it hands over an AppHandle whose print callback sends each order through print_file.
 * Start and job listing take the back-end lock and do their work through run_blocking; status and
 * stop take no lock here. Each answer ends as a CommandReply, either JSON or an error.
 */
#include "main/assistant_commands.hpp"

#include "assistant/assistant_runtime.hpp"
#include "assistant/received_jobs.hpp"
#include "main/app_config.hpp"
#include "main/commands/job_sources.hpp"
#include "main/commands/print_bridge.hpp"
#include "main/commands/print_job_flow.hpp"

namespace app {

namespace {

CommandReply reply_of(Result<json::Tree> answer) {
    if (!answer)
        return fail(std::move(answer).error());
    return *answer;
}

// A received job through the shared print path, with the print system of the start's context.
platform::Task<Result<std::string>> print_received(CommandContext context,
                                                   assistant::PrintOrder order) {
    PrintApplication application;
    application.bridge = print_bridge(context);
    application.job_sources = backend_job_sources(context.backend);
    PrintArguments arguments;
    arguments.file_path = order.artwork.string();
    arguments.preset_id = std::move(order.preset_id);
    arguments.accept_margin_clipping = order.accept_margin_clipping;
    // The count is fixed here, so a received job prints one copy.
    arguments.copies = 1;
    arguments.expected_preset = std::move(order.expected_signature);
    auto printing = print_file(std::move(application), context.backend, std::move(arguments));
    CO_TRY(job, printing);
    co_return job->id;
}

}  // namespace

CommandReply assistant_status_command(const CommandContext& context, const Arguments&) {
    return reply_of(assistant::assistant_status(*context.backend->assistant_runtime));
}

platform::Task<CommandReply> assistant_start_command(CommandContext context, Arguments arguments) {
    // The print callback captures the context by value, because the receiver may call it after
    // this command has been answered and its coroutine frame is gone.
    const assistant::AppHandle handle{.data_dir = context.backend->data_dir,
                                      .backend_lock = context.backend->backend_lock,
                                      .runtime = context.runtime,
                                      .version = build_config().version,
                                      .print = [context](assistant::PrintOrder order) {
                                          return print_received(context, std::move(order));
                                      }};
    // Keys and types follow the assistant_start row of the command table, so a change on one side
    // needs the other. Only acceptMarginClipping may be absent.
    const assistant::StartRequest request{
        .port = arguments.value("port").get<std::uint16_t>(),
        .allow_lan = arguments.value("allowLan").get<bool>(),
        .preset_ids = arguments.value("presetIds").get<std::vector<std::string>>(),
        .accept_margin_clipping = arguments.optional<bool>("acceptMarginClipping")};
    // Checked before the wait, so a bad request is refused at once even while another command
    // holds the lock.
    if (Status valid = assistant::validate_start_request(request); !valid)
        co_return fail(valid.error());
    // An install holds the lock from its job-source test until the process ends: a start that
    // comes meanwhile runs after a failed install, or never.
    const auto held = co_await context.backend->backend_lock->wait();
    // The lambda borrows handle and request from the coroutine frame, which outlives the blocking
    // call because that call is awaited. The lock in held covers the same span.
    auto start = [&] {
        return assistant::assistant_start(handle, *context.backend->assistant_runtime, request);
    };
    auto started = co_await platform::run_blocking(*context.runtime, start);
    co_return reply_of(std::move(started));
}

CommandReply assistant_stop_command(const CommandContext& context, const Arguments&) {
    auto stopped = assistant::assistant_stop(*context.backend->assistant_runtime);
    if (!stopped)
        return fail(std::move(stopped).error());
    // Stopping has no result to show, so success is JSON null.
    return nlohmann::json(nullptr);
}

platform::Task<CommandReply> assistant_jobs_command(CommandContext context, Arguments) {
    // The run is read before the back-end lock is waited for, as the status is.
    auto run = assistant::running_run_id(*context.backend->assistant_runtime);
    if (!run)
        co_return fail(std::move(run).error());
    // This copy stays in the frame because list_job makes a string_view of it. With no receiver
    // running the listing gets nullopt. A stop during the wait for the lock does not change the id
    // already read.
    const std::optional<std::string> run_id = *run;
    const auto held = co_await context.backend->backend_lock->wait();
    auto list_job = [&] {
        return assistant::list_jobs(
            context.backend->data_dir,
            run_id ? std::optional<std::string_view>(*run_id) : std::nullopt);
    };
    auto listing = platform::run_blocking(*context.runtime, list_job);
    CO_TRY(listed, listing);
    co_return CommandReply(*listed);
}

}  // namespace app
