/*
 * Separates what is shown from what is only compared. `View` is a plain snapshot that the records
 * below turn into JSON, whereas `PreviewApproval` has no record here and is used through
 * `matches`. The fingerprint links an approval to the preset's content, so an edited preset under
 * the same id no longer matches.
 */
#pragma once
// What the live-events screen is shown about watching, the preview approvals a watch start checks,
// and the small rules those flows share.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "events_api/records.hpp"
#include "json/record.hpp"
#include "live_events/journal.hpp"
#include "platform/result.hpp"
#include "state/preset.hpp"

namespace live_events {

// State of one watched event. A refresh from the journal clears the whole list, so an empty list
// does not mean that no events are chosen.
struct EventState {
    std::string event_id;
    std::optional<std::string> error;
    std::optional<std::uint64_t> last_checked_at;
};

struct View {
    bool running = false;
    std::optional<std::string> event_id;
    // On a refresh this comes from `Config::events()`, which falls back to the single event, so it
    // has at least one entry whenever a configuration exists.
    std::vector<std::string> event_ids;
    std::vector<EventState> event_states;
    std::optional<std::string> preset_id;
    std::vector<std::string> preset_ids;
    // Copied from `Config::next`, the turn within the preset group; it is 0 without a
    // configuration.
    std::uint64_t next_printer = 0;
    bool simulate = false;
    std::optional<std::string> error;
    std::vector<Item> items;
    std::vector<PrintAttempt> attempts;
    events_api::Source source = events_api::Source::Corvanta;
    std::optional<std::uint64_t> account_id;
};

// A preview the user has seen; kept only in memory.
struct PreviewApproval {
    // Absent matches only absent: an approval given without an account does not cover a request
    // that names one.
    std::optional<std::uint64_t> account;
    std::string event_id;
    std::string preset_id;
    // Must come from `preset_fingerprint`, since `matches` compares it with a newly computed one
    // as text.
    std::string fingerprint;
    events_api::Source source = events_api::Source::Corvanta;
    std::string preview_id;

    // All six values must agree. A request without an event never matches, not even when the
    // stored event id is empty.
    bool matches(const std::optional<std::string>& event, std::string_view preset,
                 const state::StoredPreset& stored, events_api::Source request_source,
                 std::optional<std::uint64_t> request_account,
                 std::string_view request_preview_id) const;
};

// Lowercase hexadecimal SHA-256 of the stored preset's compact JSON: any change of its settings,
// name or driver-settings snapshot changes it.
Result<std::string> preset_fingerprint(const state::StoredPreset& preset);

Status check_page_fit(bool fits, bool requires_clipping, bool allow_margin_clipping);

}  // namespace live_events

// The specialization has to be declared before anything uses the record of `EventState`, as `View`
// carries a list of them.
template <>
struct json::Record<live_events::EventState> {
    static constexpr std::string_view name = "EventState";
    static auto fields() {
        using E = live_events::EventState;
        return std::tuple{json::required("eventId", &E::event_id),
                          json::optional("error", &E::error),
                          json::optional("lastCheckedAt", &E::last_checked_at)};
    }
};

template <>
struct json::Record<live_events::View> {
    static constexpr std::string_view name = "View";
    static auto fields() {
        using V = live_events::View;
        // The quoted names are what readers of the JSON depend on, so renaming a member is
        // harmless while changing a name here is not.
        return std::tuple{json::required("running", &V::running),
                          json::optional("eventId", &V::event_id),
                          json::required("eventIds", &V::event_ids),
                          json::required("eventStates", &V::event_states),
                          json::optional("presetId", &V::preset_id),
                          json::required("presetIds", &V::preset_ids),
                          json::required("nextPrinter", &V::next_printer),
                          json::required("simulate", &V::simulate),
                          json::optional("error", &V::error),
                          json::required("items", &V::items),
                          json::required("attempts", &V::attempts),
                          json::required("source", &V::source),
                          json::optional("accountId", &V::account_id)};
    }
};
