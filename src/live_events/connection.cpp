/*
 * Makes the requests that one account's live events need. Opening sends a probe that expects no
 * particular account and keeps the id that answered; the later requests pass that id along.
 * Listing sheets walks the pages up to the reported total and returns the full list or an error,
 * not a partial list.
 */
#include "live_events/connection.hpp"

#include "events_api/events_client.hpp"
#include "live_events/folders.hpp"
#include "platform/decimal_number.hpp"
#include "state/ids.hpp"

namespace live_events {

platform::Task<Result<Connection>> Connection::open(platform::AsyncRuntime& runtime,
                                                    std::shared_ptr<auth::Runtime> auth,
                                                    events_api::Source source) {
    if (Status allowed = ensure_source(source); !allowed)
        co_return fail(std::move(allowed).error());
    auto probing = events_api::request<events_api::Page<events_api::ApiEvent>>(
        runtime, auth, events_api::account_probe_path(), std::nullopt, false);
    CO_TRY(probe, probing);
    // The probe's answer must pass as page 1 before its account id is kept.
    if (Status page = probe->value.check(1); !page)
        co_return fail(std::move(page).error());
    co_return Connection{probe->account_id, std::move(auth), source};
}

platform::Task<Result<std::vector<Sheet>>> Connection::sheets(platform::AsyncRuntime& runtime,
                                                              std::string event_id) const {
    if (Status valid = state::validate_id(event_id); !valid)
        co_return fail(std::move(valid).error());
    std::vector<Sheet> found;
    for (std::uint32_t page = 1;; ++page) {
        // Ends the loop if the service keeps reporting more pages: page 1001 is refused before it
        // is requested, and the sheets gathered so far are dropped.
        if (page > most_sheet_pages)
            co_return fail("Too many pending sheet pages. Watching stopped safely.");
        auto asking = events_api::request<events_api::Page<events_api::ApiSheet>>(
            runtime, auth, events_api::sheets_path(event_id, page), account, false);
        CO_TRY(answer, asking);
        if (Status checked = answer->value.check(page); !checked)
            co_return fail(std::move(checked).error());
        for (const events_api::ApiSheet& print : answer->value.data) {
            // A row marked printed is not ready, whatever the query asked for; nor is one whose
            // file is not there yet.
            if (print.is_printed || !print.file_url)
                continue;
            // A row that cannot be turned into a sheet fails the whole call, so the caller does
            // not mistake a shortened list for a complete one.
            auto sheet = print.metadata();
            if (!sheet)
                co_return fail(std::move(sheet).error());
            found.push_back(std::move(sheet).take());
        }
        // The total is read from each answer, so a list that grows from 2 to 3 pages during the
        // walk is still followed to its end.
        if (page >= answer->value.total_pages)
            co_return found;
    }
}

platform::Task<Status> Connection::acknowledge(platform::AsyncRuntime& runtime,
                                               std::string event_id, std::string sheet_id) const {
    // With no account there is nobody to report to, and that counts as success without a request.
    if (!account)
        co_return Status{};
    if (Status valid = state::validate_id(event_id); !valid)
        co_return fail(std::move(valid).error());
    // Checked before the id is joined into the path; a leading plus is accepted and stays, so "+7"
    // is sent as "+7".
    if (!platform::unsigned_decimal(sheet_id, platform::LeadingPlus::allowed))
        co_return fail("Invalid sheet ID.");
    // The sheet id goes into the path as it was given.
    auto sending = events_api::request<events_api::ApiSheet>(
        runtime, auth, "/api/v1/events/" + event_id + "/prints/" + sheet_id, account, true);
    // Only the success of the request matters here; the returned sheet is not used.
    CO_TRY(answer, sending);
    co_return Status{};
}

}  // namespace live_events
