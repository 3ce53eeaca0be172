/*
 * Answers print requests for a booth session by calling the booth functions on the data directory
 * under the back-end lock and turning their results into replies. The budget query and the reprint
 * each run in one locked step. The print has two, a claim before the shared print flow and a
 * recorded outcome after it, and both name the product by the same claim.
 */
#include "main/commands/booth_print_commands.hpp"

#include <optional>
#include <string>
#include <utility>

#include "booth/booth_print.hpp"
#include "booth/print_budget.hpp"
#include "booth/record_files.hpp"
#include "booth/session_file.hpp"
#include "main/commands/command_reply.hpp"
#include "main/commands/job_sources.hpp"
#include "main/commands/print_bridge.hpp"
#include "main/commands/print_job_flow.hpp"
#include "platform/async_lock.hpp"

namespace app {

namespace {

// A step that fails ends the check with its own error. The sheets are counted from the session's
// record, so an unreadable record refuses the print before the budget is looked at.
Status check_planned_print(const std::filesystem::path& data_dir, const Arguments& arguments) {
    const std::filesystem::path file =
        TRY(booth::session_file(data_dir, arguments.value("sessionId").get<std::string>()));
    const json::Tree record = TRY(booth::read_record(file));
    const std::uint64_t requested =
        TRY(booth::planned_sheets(record, arguments.value("indices"), arguments.value("copies")));
    return booth::check_budget(data_dir, record, requested);
}

}  // namespace

platform::Task<CommandReply> booth_check_print_budget_command(CommandContext context,
                                                              Arguments arguments) {
    auto waiting = context.backend->backend_lock->wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    if (Status counted =
            booth::check_print_products(arguments.value("indices"), arguments.value("copies"));
        !counted)
        co_return fail(std::move(counted).error());
    co_return command_reply(check_planned_print(context.backend->data_dir, arguments));
}

platform::Task<CommandReply> booth_print_command(CommandContext context, Arguments arguments) {
    const booth::PrintClaim claim{arguments.value("sessionId").get<std::string>(),
                                  arguments.value("index").get<std::uint64_t>(),
                                  arguments.value("presetId").get<std::string>(),
                                  arguments.optional<std::uint32_t>("copies").value_or(1)};
    // An absent copies argument has become 1 by now. This check and the next need no lock, so a
    // bad request is refused without waiting.
    if (Status copies = booth::check_print_copies(claim.copies); !copies)
        co_return fail(std::move(copies).error());
    if (Result<std::filesystem::path> file =
            booth::session_file(context.backend->data_dir, claim.session_id);
        !file)
        co_return fail(std::move(file).error());
    const std::filesystem::path data_dir = context.backend->data_dir;
    // A placeholder, replaced under the lock before it is read. It is declared out here to outlive
    // the guard's block.
    Result<std::filesystem::path> artwork = fail("");
    {
        // The guard must end with this block: held longer, it would keep the lock from the print
        // flow this coroutine then waits for.
        auto waiting = context.backend->backend_lock->wait();
        const platform::AsyncLock::Guard holding = co_await std::move(waiting);
        artwork = booth::claim_print(data_dir, claim);
    }
    if (!artwork)
        co_return fail(std::move(artwork).error());
    PrintArguments print;
    print.file_path = artwork->string();
    print.preset_id = claim.preset_id;
    print.accept_margin_clipping = arguments.optional<bool>("acceptMarginClipping");
    print.copies = claim.copies;
    PrintApplication application;
    application.bridge = print_bridge(context);
    application.job_sources = backend_job_sources(context.backend);
    auto printing = print_file(std::move(application), context.backend, std::move(print));
    Result<state::Job> job = co_await std::move(printing);
    std::optional<std::string> error;
    // A failed print does not return here, since the claim still needs its outcome recorded. The
    // error is copied so that job stays whole for the reply below.
    if (!job)
        error = job.error();
    auto waiting = context.backend->backend_lock->wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    Result<json::Tree> record = booth::record_print_outcome(data_dir, claim, error);
    if (!record)
        co_return fail(std::move(record).error());
    // A null record leaves the job's own result as the answer, success or failure. With a record,
    // a print error still comes first.
    if (record->is_null())
        co_return command_reply(std::move(job));
    if (error)
        co_return fail(std::move(*error));
    co_return std::move(record).take();
}

platform::Task<CommandReply> booth_reprint_command(CommandContext context, Arguments arguments) {
    auto waiting = context.backend->backend_lock->wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    Result<json::Tree> record = booth::reprint_session(
        context.backend->data_dir, arguments.value("sessionId").get<std::string>());
    if (!record)
        co_return fail(std::move(record).error());
    co_return std::move(record).take();
}

}  // namespace app
