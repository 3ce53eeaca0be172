/*
 * Translates the front end's arguments into the print flow's own structure, starts that flow and
 * turns the resulting job into a reply. The arguments are read first, so a malformed trial ends
 * the command before a bridge or the job sources are set up.
 */
#include "main/commands/print_command.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "json/tree.hpp"
#include "main/commands/command_reply.hpp"
#include "main/commands/job_sources.hpp"
#include "main/commands/print_bridge.hpp"
#include "main/commands/print_job_flow.hpp"

namespace app {
namespace {

Result<PrintArguments> print_arguments(const Arguments& arguments) {
    PrintArguments taken;
    taken.file_path = arguments.value("filePath").get<std::string>();
    taken.preset_id = arguments.value("presetId").get<std::string>();
    // These three may be absent and are passed on as such; no default is filled in and the copy
    // count isn't checked here.
    taken.accept_margin_clipping = arguments.optional<bool>("acceptMarginClipping");
    taken.copies = arguments.optional<std::uint32_t>("copies");
    taken.expected_preset = arguments.optional<std::string>("expectedPreset");
    const nlohmann::json& trial = arguments.value("calibration");
    // Null means an ordinary print. Anything else has to parse as a trial, or the whole command
    // fails rather than printing without it.
    if (!trial.is_null())
        taken.calibration = TRY(json::from_tree<calibration::Trial>(trial));
    return taken;
}

}  // namespace

platform::Task<CommandReply> print_file_command(CommandContext context, Arguments arguments) {
    Result<PrintArguments> taken = print_arguments(arguments);
    if (!taken)
        co_return fail(std::move(taken).error());
    PrintApplication application;
    application.bridge = print_bridge(context);
    // Has to come before the print call, which moves the backend out of the context.
    application.job_sources = backend_job_sources(context.backend);
    auto printing =
        print_file(std::move(application), std::move(context.backend), std::move(*taken));
    Result<state::Job> job = co_await std::move(printing);
    co_return command_reply(std::move(job));
}

}  // namespace app
