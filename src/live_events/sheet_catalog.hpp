#pragma once
// Every ready sheet of one event, printed or not, newest first, as the service lists them.
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "auth/runtime.hpp"
#include "events_api/records.hpp"
#include "json/record.hpp"
#include "live_events/records/sheet.hpp"
#include "platform/async_runtime.hpp"

namespace live_events {

struct CatalogSheet {
    Sheet sheet;
    bool marked_sent = false;  // the service's isPrinted
};

platform::Task<Result<std::vector<CatalogSheet>>> list_catalog(
    platform::AsyncRuntime& runtime, std::shared_ptr<auth::Runtime> account,
    events_api::Source source, std::string event_id);

}  // namespace live_events

template <>
struct json::Record<live_events::CatalogSheet> {
    static constexpr std::string_view name = "CatalogSheet";
    static auto fields() {
        using C = live_events::CatalogSheet;
        return std::tuple{json::required("sheet", &C::sheet),
                          json::required("markedSent", &C::marked_sent)};
    }
};
