/*
 * Makes the thumbnails of the live-events screen through one shared last step, thumbnail_of, which
 * asks a cache for the picture of a sheet file. The catalog command checks its ids, takes a
 * permit, connects and obtains the sheet file before that step. The journal command connects,
 * verifies its file on the blocking pool and takes a permit just for the rendering. Both derive
 * the account folder from the connection and the data directory, and a failure at any step becomes
 * the reply.
 */
#include "main/commands/live_events_thumbnail_commands.hpp"

#include <filesystem>
#include <string>
#include <utility>

#include "live_events/folders.hpp"
#include "live_events/sheet_cache.hpp"
#include "live_events/sheet_source.hpp"
#include "main/commands/command_reply.hpp"
#include "main/commands/helper_path.hpp"
#include "main/commands/live_events_commands.hpp"
#include "main/commands/print_bridge.hpp"
#include "native/sheet_thumbnail_cache.hpp"
#include "platform/async_lock.hpp"
#include "state/ids.hpp"

namespace app {

namespace {

// At most two thumbnails of each kind are made at once; further requests wait their turn.
platform::AsyncLock CATALOG_THUMBS(2);
// Separate from the catalog's permits, so two catalog requests held up by slow downloads don't
// delay thumbnails of journal items.
platform::AsyncLock THUMBNAILS(2);

// Keeps the outcome of the path check apart from the outcome of the blocking run, so the caller
// tests one after the other.
struct VerifiedPath {
    Result<std::filesystem::path> path;
};

// The context is taken by reference, which holds because both callers await this task while their
// own copy of the context is still alive in their frame.
platform::Task<CommandReply> thumbnail_of(const CommandContext& context,
                                          std::filesystem::path account,
                                          std::filesystem::path sheet) {
    Result<std::filesystem::path> program = helper_path();
    if (!program)
        co_return fail(std::move(program).error());
    auto rendering = native::cached_sheet_thumbnail(print_bridge(context), std::move(*program),
                                                    std::move(account), std::move(sheet));
    auto preview = co_await std::move(rendering);
    co_return command_reply(std::move(preview));
}

}  // namespace

platform::Task<CommandReply> live_events_catalog_thumbnail_command(CommandContext context,
                                                                   Arguments arguments) {
    std::string event_id = arguments.value("eventId").get<std::string>();
    std::string sheet_id = arguments.value("sheetId").get<std::string>();
    // Both ids are checked before the permit is requested, so a malformed id is refused without
    // queueing behind running thumbnails.
    if (Status valid = state::validate_id(event_id); !valid)
        co_return fail(std::move(valid).error());
    if (Status valid = state::validate_id(sheet_id); !valid)
        co_return fail(std::move(valid).error());
    // The permit comes before anything that may download.
    const platform::AsyncLock::Guard permit = co_await CATALOG_THUMBS.wait();
    auto connecting = live_events::Connection::local(
        *context.runtime, context.backend->auth_state->runtime, source_of(arguments));
    CO_TRY(connection, connecting);
    const std::filesystem::path account = connection->root(context.backend->data_dir);
    auto fetching =
        live_events::catalog_source(*context.runtime, context.backend->data_dir, *connection,
                                    std::move(event_id), std::move(sheet_id));
    CO_TRY(sheet, fetching);
    auto rendering = thumbnail_of(context, account, sheet->file);
    co_return co_await std::move(rendering);
}

platform::Task<CommandReply> live_events_thumbnail_command(CommandContext context,
                                                           Arguments arguments) {
    auto connecting = live_events::Connection::local(
        *context.runtime, context.backend->auth_state->runtime, source_of(arguments));
    CO_TRY(connection, connecting);
    const std::filesystem::path account = connection->root(context.backend->data_dir);
    const std::filesystem::path folder =
        live_events::watch_folder(account, arguments.value("simulate").get<bool>());
    // Only compared with the journal's keys; every path is made from the key of the item found.
    auto job = [folder, item_key = arguments.value("itemKey").get<std::string>()] {
        return VerifiedPath{live_events::local_thumbnail_source(folder, item_key)};
    };
    auto verifying = platform::run_blocking(*context.runtime, std::move(job));
    CO_TRY(verified, verifying);
    // The run itself succeeded here; this is the verdict of the check inside it.
    if (!verified->path)
        co_return fail(std::move(verified->path).error());
    // Taken after the check, so an item without a usable file is refused without waiting for a
    // permit.
    const platform::AsyncLock::Guard permit = co_await THUMBNAILS.wait();
    auto rendering = thumbnail_of(context, account, std::move(*verified->path));
    co_return co_await std::move(rendering);
}

}  // namespace app
