/*
 * Rebuilds the shown state from the journal on disk while watching is stopped. The lease is taken
 * before the load and held until the return, so loading, saving and publishing happen under one
 * lease.
 */
#include "live_events/state_refresh.hpp"

#include <system_error>

#include "live_events/lease.hpp"
#include "platform/file_folders.hpp"

namespace live_events {

namespace {

void take_configuration(View& view, const Journal& journal, events_api::Source source) {
    view.source = source;
    view.event_states.clear();
    // Without a configuration the view reads as simulating, although a fresh `View` starts with
    // `simulate` false.
    if (!journal.config) {
        view.preset_ids.clear();
        view.event_ids.clear();
        view.event_id.reset();
        view.preset_id.reset();
        view.next_printer = 0;
        view.simulate = true;
        return;
    }
    const Config& config = *journal.config;
    view.preset_ids = config.ids();
    view.event_ids = config.events();
    view.event_id = config.event;
    view.preset_id = config.preset;
    view.next_printer = config.next;
    view.simulate = config.simulate;
}

}  // namespace

Result<View> refresh_state(Runtime& runtime, const std::filesystem::path& folder,
                           events_api::Source source) {
    if (runtime.running())
        return runtime.view();
    // The folder must exist before the lease is taken on it.
    TRY(platform::create_folders(folder));
    const platform::FileInstanceLock held = TRY(lease(folder));
    const Journal journal = TRY(Journal::load(folder));
    TRY(journal.save(folder));
    runtime.publish(journal, std::nullopt);
    // Running is tested again inside the change, since watching may have started after the first
    // test; its configuration then stays untouched.
    return runtime.change_view([&](View& view) {
        if (!view.running)
            take_configuration(view, journal, source);
    });
}

}  // namespace live_events
