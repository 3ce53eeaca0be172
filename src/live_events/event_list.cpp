/*
 * Gathers the account's events page by page until the total given by the latest answer is reached.
 * A failed request, page check or event id ends the walk with an error, so the caller gets the
 * whole list or none of it.
 */
#include "live_events/event_list.hpp"

#include "events_api/events_client.hpp"
#include "live_events/folders.hpp"
#include "state/ids.hpp"

namespace live_events {

platform::Task<Result<std::vector<Event>>> list_events(platform::AsyncRuntime& runtime,
                                                       std::shared_ptr<auth::Runtime> account,
                                                       events_api::Source source) {
    if (Status allowed = ensure_source(source); !allowed)
        co_return fail(std::move(allowed).error());
    std::vector<Event> events;
    // Empty for the first request, because the account is known only once that request is
    // answered.
    std::optional<std::uint64_t> account_id;
    for (std::uint32_t page = 1;; ++page) {
        // Page 1001 is refused before it is requested, which bounds the loop however many pages
        // the service reports.
        if (page > most_event_pages)
            co_return fail("Too many event pages. Narrow the event selection.");
        // Later pages must come from the account that answered the first.
        auto asking = events_api::request<events_api::Page<events_api::ApiEvent>>(
            runtime, account, events_api::events_path(page), account_id, false);
        CO_TRY(answer, asking);
        if (page == 1)
            account_id = answer->account_id;
        if (Status checked = answer->value.check(page); !checked)
            co_return fail(std::move(checked).error());
        for (events_api::ApiEvent& event : answer->value.data) {
            // Checked before the id is moved into the list; one invalid id fails the call instead
            // of being left out.
            if (Status valid = state::validate_id(event.uuid); !valid)
                co_return fail(std::move(valid).error());
            events.push_back(
                Event{std::move(event.uuid), std::move(event.name), std::move(event.start_date)});
        }
        if (page >= answer->value.total_pages)
            co_return events;
    }
}

}  // namespace live_events
