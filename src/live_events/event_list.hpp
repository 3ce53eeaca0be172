#pragma once
// The events of the signed-in account, for the user to choose which to watch.
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "auth/runtime.hpp"
#include "events_api/records.hpp"
#include "json/record.hpp"
#include "platform/async_runtime.hpp"

namespace live_events {

inline constexpr std::uint32_t most_event_pages = 1000;

struct Event {
    std::string id;
    std::string name;
    std::optional<std::string> date;
};

// Every event of the account, in the service's order across its pages.
platform::Task<Result<std::vector<Event>>> list_events(platform::AsyncRuntime& runtime,
                                                       std::shared_ptr<auth::Runtime> account,
                                                       events_api::Source source);

}  // namespace live_events

template <>
struct json::Record<live_events::Event> {
    static constexpr std::string_view name = "Event";
    static auto fields() {
        using E = live_events::Event;
        return std::tuple{json::required("id", &E::id), json::required("name", &E::name),
                          json::optional("date", &E::date)};
    }
};
