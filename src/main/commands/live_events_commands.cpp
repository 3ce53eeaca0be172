/*
 * Answers the event list and sheet catalog commands by awaiting the matching live-events call and
 * turning its result into a reply. Neither body takes the backend lock, so a listing does not wait
 * for an inspection or a preview to finish.
 */
#include "main/commands/live_events_commands.hpp"

#include "json/tree.hpp"
#include "live_events/event_list.hpp"
#include "live_events/sheet_catalog.hpp"
#include "main/commands/command_reply.hpp"

namespace app {

events_api::Source source_of(const Arguments& arguments) {
    const nlohmann::json& given = arguments.value("source");
    if (given.is_null())
        return events_api::Source::Corvanta;
    auto read = json::from_tree<events_api::Source>(given);
    // A source that cannot be read falls back to the same default as an absent one, so this
    // function has no error to report.
    return read ? *read : events_api::Source::Corvanta;
}

// The context is taken by value and lives in the coroutine, which keeps the run time and the back
// end it refers to alive until the listing is done.
platform::Task<CommandReply> live_events_list_command(CommandContext context, Arguments arguments) {
    auto listing = live_events::list_events(*context.runtime, context.backend->auth_state->runtime,
                                            source_of(arguments));
    Result<std::vector<live_events::Event>> events = co_await std::move(listing);
    co_return command_reply(std::move(events));
}

platform::Task<CommandReply> live_events_catalog_command(CommandContext context,
                                                         Arguments arguments) {
    auto listing = live_events::list_catalog(*context.runtime, context.backend->auth_state->runtime,
                                             source_of(arguments),
                                             arguments.value("eventId").get<std::string>());
    Result<std::vector<live_events::CatalogSheet>> catalog = co_await std::move(listing);
    co_return command_reply(std::move(catalog));
}

}  // namespace app
