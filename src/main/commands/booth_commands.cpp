/*
 * Connects the front end's booth commands to the booth functions: arguments are read and mostly
 * checked first, then the back-end lock is awaited, then the work runs and its result becomes the
 * reply. The guard is a local of the coroutine, so the lock is freed on every way out, errors
 * included. Exporting responses and sharing give the lock up before their helper runs, and sharing
 * takes it again to record the outcome. Reading a cube file, the capture capabilities and the
 * camera list do without it.
 */
#include "main/commands/booth_commands.hpp"

#include <utility>

#include "booth/artwork_export.hpp"
#include "booth/capture.hpp"
#include "booth/capture_filters.hpp"
#include "booth/composite.hpp"
#include "booth/guest_data.hpp"
#include "booth/helper.hpp"
#include "booth/library.hpp"
#include "booth/library_file.hpp"
#include "booth/media_import.hpp"
#include "booth/photo_requests.hpp"
#include "booth/render.hpp"
#include "booth/responses.hpp"
#include "booth/session_listing.hpp"
#include "booth/shares.hpp"
#include "booth/template_exchange.hpp"
#include "main/commands/command_reply.hpp"
#include "platform/async_lock.hpp"
#include "platform/system_resource_folder.hpp"

namespace app {

platform::Task<CommandReply> booth_sessions_command(CommandContext context, Arguments) {
    auto waiting = context.backend->backend_lock->wait();
    // The guard lives until the coroutine ends, so the listing in the return statement is still
    // built under the lock.
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    co_return booth::list_sessions(context.backend->data_dir);
}

platform::Task<CommandReply> booth_library_command(CommandContext context, Arguments) {
    auto waiting = context.backend->backend_lock->wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    co_return command_reply(booth::read_library(context.backend->data_dir));
}

platform::Task<CommandReply> save_booth_library_command(CommandContext context,
                                                        Arguments arguments) {
    // A reference into the arguments, which the coroutine holds by value, so it stays valid across
    // the wait below.
    const json::Tree& library = arguments.value("library");
    if (Status valid = booth::validate_library(library); !valid)
        co_return fail(std::move(valid).error());
    auto waiting = context.backend->backend_lock->wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    // Stores the same tree that was validated above; nothing can change it during the wait,
    // because it belongs to this call.
    co_return command_reply(booth::store_library(context.backend->data_dir, library));
}

platform::Task<CommandReply> booth_render_command(CommandContext context, Arguments arguments) {
    auto waiting = context.backend->backend_lock->wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    // The render is awaited while the guard is alive. Dropping the guard earlier would let a print
    // or another booth command touch the files in the middle of it.
    auto rendering = booth::render(*context.runtime, context.backend->data_dir,
                                   platform::resource_folder(), arguments.value("settings"));
    co_return command_reply(co_await std::move(rendering));
}

platform::Task<CommandReply> booth_composite_command(CommandContext context, Arguments arguments) {
    const json::Tree& photos = arguments.value("photos");
    const json::Tree& stickers = arguments.value("stickers");
    // Too many or too few items are refused here, so such a request neither queues for the lock
    // nor starts a composite.
    if (Status counted = booth::check_composite_counts(photos, stickers); !counted)
        co_return fail(std::move(counted).error());
    auto waiting = context.backend->backend_lock->wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    auto compositing = booth::composite(*context.runtime, context.backend->data_dir,
                                        platform::resource_folder(), photos, stickers);
    co_return command_reply(co_await std::move(compositing));
}

platform::Task<CommandReply> booth_export_artwork_command(CommandContext context,
                                                          Arguments arguments) {
    booth::AssetRequest request{arguments.value("sessionId").get<std::string>(),
                                arguments.value("index").get<std::uint64_t>(),
                                arguments.value("kind").get<std::string>()};
    // An unknown kind is refused before the request takes a place in the queue for the lock and
    // before the dialogs are handed on.
    if (Status known = booth::check_asset_kind(request.kind); !known)
        co_return fail(std::move(known).error());
    auto waiting = context.backend->backend_lock->wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    // The request is moved only now, after its kind has been checked; it must not be read below
    // this point.
    auto exporting = booth::export_artwork(*context.runtime, context.dialogs,
                                           context.backend->data_dir, std::move(request));
    co_return command_reply(co_await std::move(exporting));
}

platform::Task<CommandReply> booth_template_exchange_command(CommandContext context,
                                                             Arguments arguments) {
    booth::TemplateExchange exchange{arguments.value("action").get<std::string>(),
                                     arguments.value("template")};
    if (Status known = booth::check_exchange_action(exchange.action); !known)
        co_return fail(std::move(known).error());
    // The lock covers the whole exchange, any time spent in a dialog included, so other commands
    // that need the lock wait until it is over.
    auto waiting = context.backend->backend_lock->wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    auto exchanging =
        booth::template_exchange(*context.runtime, context.dialogs, context.backend->data_dir,
                                 platform::resource_folder(), std::move(exchange));
    co_return command_reply(co_await std::move(exchanging));
}

platform::Task<CommandReply> booth_save_capture_command(CommandContext context,
                                                        Arguments arguments) {
    const json::Tree& guest_data = arguments.value("guestData");
    // Guest data is checked before the wait, so a capture with bad data fails without saving a
    // frame.
    if (Status valid = booth::validate_guest_data(guest_data); !valid)
        co_return fail(std::move(valid).error());
    auto waiting = context.backend->backend_lock->wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    // A plain call, not an awaited task: the coroutine does not suspend between taking the lock
    // and having the result of the save.
    Result<json::Tree> saved = booth::save_capture(context.backend->data_dir,
                                                   arguments.value("eventId").get<std::string>(),
                                                   arguments.value("frames"), guest_data);
    if (!saved)
        co_return fail(std::move(saved).error());
    co_return std::move(saved).take();
}

// Neither a coroutine nor a holder of the back-end lock, so it can answer while a print is
// running.
CommandReply booth_read_cube_command(const CommandContext& context, const Arguments& arguments) {
    Result<std::string> text =
        booth::read_cube(context.backend->data_dir, arguments.value("path").get<std::string>());
    if (!text)
        return fail(std::move(text).error());
    // The text is wrapped as one JSON string and not parsed, so the front end gets the file's text
    // as it was read.
    return json::Tree(std::move(text).take());
}

CommandReply booth_capture_capabilities_command(const CommandContext&, const Arguments&) {
    return booth::capture_capabilities();
}

platform::Task<CommandReply> booth_export_responses_command(CommandContext context,
                                                            Arguments arguments) {
    // Starts as an empty failure only because the result has to outlive the locked block below,
    // which overwrites it.
    Result<std::filesystem::path> csv = fail("");
    {
        // The inner block ends the guard's life as soon as the file is written. Without the braces
        // the lock would be held until the helper had finished.
        auto waiting = context.backend->backend_lock->wait();
        const platform::AsyncLock::Guard holding = co_await std::move(waiting);
        csv = booth::write_responses(context.backend->data_dir,
                                     arguments.value("eventId").get<std::string>());
    }
    // Checked after the block, so the lock is already free when an error is returned. The helper's
    // request is built from this path and needs a written file.
    if (!csv)
        co_return fail(std::move(csv).error());
    // The file is written; the helper runs without the lock.
    auto exporting =
        booth::helper(*context.runtime, platform::resource_folder(),
                      booth::HelperCall{"export", booth::exports_folder(context.backend->data_dir),
                                        booth::export_request(*csv)});
    CO_TRY(answer, exporting);
    co_return std::move(answer).take();
}

platform::Task<CommandReply> booth_clear_responses_command(CommandContext context,
                                                           Arguments arguments) {
    // Without the confirmation nothing is deleted and the lock is not even awaited.
    if (!arguments.value("confirmed").get<bool>())
        co_return fail("Confirm response deletion first");
    auto waiting = context.backend->backend_lock->wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    Result<std::uint32_t> cleared = booth::clear_responses(
        context.backend->data_dir, arguments.value("eventId").get<std::string>());
    // This tests the result, not the number in it: a cleared value of 0 passes and is answered as
    // the JSON number 0, while a failure is answered with its message.
    if (!cleared)
        co_return fail(std::move(cleared).error());
    co_return json::Tree(*cleared);
}

platform::Task<CommandReply> booth_share_artwork_command(CommandContext context,
                                                         Arguments arguments) {
    // The reference points into the back end, which the context keeps alive for as long as this
    // coroutine exists; it is used again after three suspensions.
    const std::filesystem::path& data_dir = context.backend->data_dir;
    // The recipient is the one field read as optional. The request is constant, because the check,
    // the start and the finish must all see the same values.
    const booth::ShareRequest request{arguments.value("sessionId").get<std::string>(),
                                      arguments.value("index").get<std::uint64_t>(),
                                      arguments.value("kind").get<std::string>(),
                                      arguments.value("service").get<std::string>(),
                                      arguments.optional<std::string>("recipient")};
    if (Status valid = booth::check_share_request(data_dir, request); !valid)
        co_return fail(std::move(valid).error());
    // Sharing has three phases: the start is recorded under the lock, the helper sends without it,
    // and the finish is recorded under a second hold. This outer variable carries the share's
    // folder, request and id from the first phase to the others.
    Result<booth::StartedShare> started = fail("");
    {
        auto waiting = context.backend->backend_lock->wait();
        const platform::AsyncLock::Guard holding = co_await std::move(waiting);
        started = booth::start_share(data_dir, request);
    }
    if (!started)
        co_return fail(std::move(started).error());
    // Other booth commands and prints go on while the helper sends.
    auto sharing = booth::helper(
        *context.runtime, platform::resource_folder(),
        booth::HelperCall{"share", started->folder, std::move(started->helper_request)});
    // A failed send is deliberately not returned here. The result goes into finish_share as it is,
    // success or error, so a share that was started is also finished when the helper fails.
    Result<json::Tree> outcome = co_await std::move(sharing);
    // A second, separate wait: other commands may have changed booth files since the first hold,
    // so nothing read then should be relied on. The share id ties this phase to the one started
    // earlier.
    auto waiting = context.backend->backend_lock->wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    Result<json::Tree> answer =
        booth::finish_share(data_dir, request, started->share_id, std::move(outcome));
    if (!answer)
        co_return fail(std::move(answer).error());
    co_return std::move(answer).take();
}

// Both ids are needed, the session's and the share's; the reply is the record that ack_share
// returns, passed on unchanged.
platform::Task<CommandReply> booth_ack_share_command(CommandContext context, Arguments arguments) {
    auto waiting = context.backend->backend_lock->wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    Result<json::Tree> record =
        booth::ack_share(context.backend->data_dir, arguments.value("sessionId").get<std::string>(),
                         arguments.value("shareId").get<std::string>());
    if (!record)
        co_return fail(std::move(record).error());
    co_return std::move(record).take();
}

platform::Task<CommandReply> booth_import_media_command(CommandContext context,
                                                        Arguments arguments) {
    std::string kind = arguments.value("kind").get<std::string>();
    // Checked while the kind is still a local string; it is moved into the import below and is not
    // usable afterwards.
    if (Status known = booth::check_media_kind(kind); !known)
        co_return fail(std::move(known).error());
    auto waiting = context.backend->backend_lock->wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    auto importing = booth::import_media(*context.runtime, context.dialogs,
                                         context.backend->data_dir, std::move(kind));
    // A failed import leaves the command here with its own error, and the guard is released on
    // that path too. Below this line the answer holds a value.
    CO_TRY(answer, importing);
    co_return std::move(answer).take();
}

platform::Task<CommandReply> booth_photos_command(CommandContext context, Arguments arguments) {
    // The countdown may be absent and is passed on as such, so the check below sees the difference
    // between no countdown and a countdown of 0.
    booth::PhotoRequest request{
        arguments.value("action").get<std::string>(), arguments.value("count").get<std::uint32_t>(),
        arguments.optional<std::uint32_t>("countdown"), arguments.value("captureSettings")};
    if (Status valid = booth::check_photo_request(request); !valid)
        co_return fail(std::move(valid).error());
    auto waiting = context.backend->backend_lock->wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    // The lock stays held until the photos are taken, so prints and other commands that need it
    // queue behind the whole series, countdown included.
    auto taking = booth::take_photos(*context.runtime, context.dialogs, context.backend->data_dir,
                                     platform::resource_folder(), std::move(request));
    CO_TRY(answer, taking);
    co_return std::move(answer).take();
}

// Guest data and settings are both checked before the wait, guest data first, so when both are bad
// its error is the one reported. The settings check is given the data folder and runs without the
// lock.
platform::Task<CommandReply> booth_video_command(CommandContext context, Arguments arguments) {
    const json::Tree& guest_data = arguments.value("guestData");
    if (Status valid = booth::validate_guest_data(guest_data); !valid)
        co_return fail(std::move(valid).error());
    const json::Tree& settings = arguments.value("settings");
    if (Status valid = booth::check_video_settings(context.backend->data_dir, settings); !valid)
        co_return fail(std::move(valid).error());
    auto waiting = context.backend->backend_lock->wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    // Both trees are references into the arguments of this coroutine, which stay alive until the
    // recording has been awaited.
    auto recording = booth::record_video(*context.runtime, context.backend->data_dir,
                                         platform::resource_folder(), settings, guest_data);
    CO_TRY(record, recording);
    co_return std::move(record).take();
}

// Takes no lock, so cameras can be listed while a print or a render is running. The helper gets an
// empty JSON object as its request, and its answer is returned unchanged.
platform::Task<CommandReply> booth_cameras_command(CommandContext context, Arguments) {
    auto listing = booth::helper(*context.runtime, platform::resource_folder(),
                                 booth::HelperCall{"cameras", context.backend->data_dir, "{}"});
    CO_TRY(answer, listing);
    co_return std::move(answer).take();
}

}  // namespace app
