#pragma once
// What one start of event watching asked for, kept in the print journal, with the rotation
// counters of the printer group.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "json/record.hpp"
#include "platform/result.hpp"

namespace live_events {

inline constexpr std::size_t most_watched_events = 20;

struct Config {
    std::string event;
    std::vector<std::string> event_list;
    std::optional<std::string> last_event;
    bool include_existing = false;
    std::string preset;
    std::vector<std::string> presets;
    std::uint64_t next = 0;
    bool simulate = false;
    bool allow_margin_clipping = false;

    // The lists win when they are not empty; otherwise the one event and the one preset.
    std::vector<std::string> events() const;
    std::vector<std::string> ids() const;
};

// One to 20 events, each a valid identifier, each once; the first failing rule decides the text.
Status validate_events(const std::vector<std::string>& events);

// A new start's configuration with the previous run's rotation: the turn carries over only to the
// same group in the same order, the last event only while it is still watched.
Config continue_rotation(Config started, const std::optional<Config>& previous);

}  // namespace live_events

template <>
struct json::Record<live_events::Config> {
    static constexpr std::string_view name = "Config";
    static auto fields() {
        using C = live_events::Config;
        return std::tuple{
            json::required("event", &C::event),
            json::defaulted("events", &C::event_list),
            json::optional("last_event", &C::last_event),
            json::defaulted("include_existing", &C::include_existing, false),
            json::required("preset", &C::preset),
            json::defaulted("presets", &C::presets),
            json::defaulted("next", &C::next, std::uint64_t{0}),
            json::required("simulate", &C::simulate),
            json::defaulted("allow_margin_clipping", &C::allow_margin_clipping, false)};
    }
};
