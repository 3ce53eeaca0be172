/*
 * Unpacks the arguments of the two sizing commands, awaits the matching coroutine and turns its
 * Result, value or failure, into a command reply. The checks on file, mode and preset are left to
 * the coroutines.
 */
#include "artwork/source_sizing_commands.hpp"

#include <utility>

#include "artwork/source_sizing.hpp"
#include "main/commands/command_reply.hpp"

namespace artwork {

platform::Task<app::CommandReply> artwork_source_info_command(app::CommandContext context,
                                                              app::Arguments arguments) {
    auto measuring =
        artwork_source_info(context.runtime, arguments.value("filePath").get<std::string>());
    Result<native::DocumentInfo> info = co_await std::move(measuring);
    co_return app::command_reply(std::move(info));
}

platform::Task<app::CommandReply> artwork_source_prepare_command(app::CommandContext context,
                                                                 app::Arguments arguments) {
    PrepareArguments prepare;
    prepare.file_path = arguments.value("filePath").get<std::string>();
    // An absent presetId or widthMm stays an empty optional; which of the two is needed depends on
    // the mode, and that is decided further in.
    prepare.preset_id = arguments.optional<std::string>("presetId");
    prepare.mode = arguments.value("mode").get<std::string>();
    prepare.width_mm = arguments.optional<double>("widthMm");
    // Each command builds its own engine, and does so before waiting for the back-end lock.
    SizingEngine engine = sizing_engine(context.runtime, context.print_system);
    auto preparing =
        artwork_source_prepare(std::move(engine), std::move(context.backend), std::move(prepare));
    Result<SizedArtwork> sized = co_await std::move(preparing);
    co_return app::command_reply(std::move(sized));
}

}  // namespace artwork
