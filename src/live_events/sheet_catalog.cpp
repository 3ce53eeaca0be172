/*
 * Walks the service's paged sheet list for one event and gathers the sheets that have a file into
 * one list, in page order. The event id is checked before a connection is opened, and pages are
 * then requested one after another until the reported total is reached. Any failure ends the walk
 * with its error, so a partial list is not answered.
 */
#include "live_events/sheet_catalog.hpp"

#include <unordered_set>

#include "events_api/events_client.hpp"
#include "live_events/connection.hpp"
#include "state/ids.hpp"

namespace live_events {

namespace {

// Bounds the walk whatever total the service reports: page 1000 is still requested, page 1001
// fails.
constexpr std::uint32_t most_catalog_pages = 1000;

}  // namespace

platform::Task<Result<std::vector<CatalogSheet>>> list_catalog(
    platform::AsyncRuntime& runtime, std::shared_ptr<auth::Runtime> account,
    events_api::Source source, std::string event_id) {
    if (Status valid = state::validate_id(event_id); !valid)
        co_return fail(std::move(valid).error());
    auto connecting = Connection::open(runtime, std::move(account), source);
    CO_TRY(connection, connecting);
    std::vector<CatalogSheet> catalog;
    std::unordered_set<std::uint64_t> seen;
    for (std::uint32_t page = 1;; ++page) {
        if (page > most_catalog_pages)
            co_return fail("Too many sheet pages. Narrow the event selection.");
        auto asking = events_api::request<events_api::Page<events_api::ApiSheet>>(
            runtime, connection->auth, events_api::catalog_path(event_id, page),
            connection->account, false);
        CO_TRY(answer, asking);
        if (Status checked = answer->value.check(page); !checked)
            co_return fail(std::move(checked).error());
        // The file test comes before the insert, so a print without a file stays out of `seen` and
        // can still be listed if a later page repeats it with one.
        for (const events_api::ApiSheet& print : answer->value.data) {
            // A print the service repeats on a later page is listed once.
            if (!print.file_url || !seen.insert(print.id).second)
                continue;
            auto sheet = print.metadata();
            if (!sheet)
                co_return fail(std::move(sheet).error());
            catalog.push_back(CatalogSheet{std::move(sheet).take(), print.is_printed});
        }
        if (page >= answer->value.total_pages)
            co_return catalog;
    }
}

}  // namespace live_events
