/*
 * Keeps the automation's status under one mutex: callers get copies, and a run reports through
 * `begin`, `current`, `publish` and `finish`. At construction the journal is loaded and repaired,
 * and its contents fill the idle state. `stop` only raises the shared cancel flag; `running` stays
 * true until `finish`, and the two `ensure_` checks go by it.
 */
#include "automation/controller.hpp"

#include <algorithm>
#include <utility>

#include "automation/leftovers.hpp"
#include "automation/run_lease.hpp"

namespace automation {
namespace {

void copy_journal(AutomationState& state, const Journal& journal) {
    state.config = journal.config;
    state.activity = journal.newest_activity();
    state.next_printer = journal.next_printer;
}

// The journal as the start-up repair leaves it on disk, and the files of runs cut short gone; the
// lease is held only meanwhile.
Result<Journal> repaired_journal(const std::filesystem::path& data_dir) {
    // Taken before the load, so that load, repair and clean-up happen under one lease; it is
    // released when this function returns.
    const platform::FileInstanceLock lease = TRY(acquire_lease(data_dir));
    Journal journal = TRY(Journal::load(data_dir));
    if (journal.recover())
        TRY(journal.save(data_dir));
    // Follows the save: if the repaired journal cannot be stored, no leftover is deleted.
    remove_leftovers(data_dir, journal);
    return journal;
}

}  // namespace

// No lock is taken, since no other thread can have the object yet.
Controller::Controller(const std::filesystem::path& data_dir) {
    Result<Journal> journal = repaired_journal(data_dir);
    if (journal)
        copy_journal(runtime_.state, *journal);
    else
        runtime_.state.error = std::move(journal).error();
}

void Controller::begin(AutomationConfig config, const state::StoredPreset& primary,
                       CancelFlag cancel) {
    const std::lock_guard held(lock_);
    AutomationState& state = runtime_.state;
    runtime_.cancel = std::move(cancel);
    // `ids` must be read before the next line moves `config` away.
    state.active_preset_ids = config.ids();
    state.config = std::move(config);
    state.running = true;
    state.stopping = false;
    state.error.reset();
    state.active_preset_id = primary.preset.id;
    state.active_preset_name = primary.preset.name;
}

void Controller::current(std::optional<std::string> file_name) {
    const std::lock_guard held(lock_);
    runtime_.state.current_file = std::move(file_name);
}

void Controller::finish(std::optional<std::string> error) {
    const std::lock_guard held(lock_);
    AutomationState& state = runtime_.state;
    // Without the flag a later `stop` changes nothing; it would otherwise mark an idle controller
    // as stopping.
    runtime_.cancel.reset();
    state.running = false;
    state.stopping = false;
    state.current_file.reset();
    state.active_preset_id.reset();
    state.active_preset_name.reset();
    state.active_preset_ids.clear();
    state.error = std::move(error);
}

AutomationState Controller::stop() {
    const std::lock_guard held(lock_);
    if (runtime_.cancel) {
        runtime_.cancel->store(true, std::memory_order_seq_cst);
        runtime_.state.stopping = true;
    }
    return runtime_.state;
}

AutomationState Controller::state() const {
    const std::lock_guard held(lock_);
    return runtime_.state;
}

::Status Controller::ensure_inactive() const {
    const std::lock_guard held(lock_);
    if (runtime_.state.running)
        return fail("Stop automated printing before changing its configuration.");
    return {};
}

::Status Controller::ensure_preset_editable(std::string_view preset_id) const {
    const std::lock_guard held(lock_);
    const AutomationState& state = runtime_.state;
    // Looks at the whole rotation, so with A, B, C running, B is locked even while A prints.
    if (state.running && std::find(state.active_preset_ids.begin(), state.active_preset_ids.end(),
                                   preset_id) != state.active_preset_ids.end()) {
        return fail(
            "This preset is in use by automated printing. Stop automation before editing its "
            "settings or deleting it.");
    }
    return {};
}

void Controller::publish(const Journal& journal) {
    // Built before the lock is taken: the lock guards only the copy into the state.
    AutomationState published;
    copy_journal(published, journal);
    const std::lock_guard held(lock_);
    // The three journal fields are replaced one by one, so `running`, `current_file` and `error`
    // of the run stay as they are.
    runtime_.state.config = std::move(published.config);
    runtime_.state.activity = std::move(published.activity);
    runtime_.state.next_printer = published.next_printer;
}

}  // namespace automation
