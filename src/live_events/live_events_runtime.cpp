/*
 * Keeps the shared watching state behind three separate mutexes and hands it out only as copies,
 * so no caller holds a reference into a guarded member. A run's view comes in through set_view or
 * change_view; publish then refreshes its journal part and event_result its per-event rows. The
 * mutexes are not recursive, so code that holds one reads the members directly and must not call a
 * method that takes the same one.
 */
#include "live_events/live_events_runtime.hpp"

#include <algorithm>

#include "state/ids.hpp"

namespace live_events {

namespace {

template <class T>
std::vector<T> newest_first(const std::vector<T>& list, std::size_t most) {
    // Clamping keeps the iterator inside the list. With 250 entries and a limit of 100, the result
    // runs from index 249 down to 150.
    const std::size_t count = std::min(list.size(), most);
    return std::vector<T>(list.rbegin(), list.rbegin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace

Runtime::Runtime() = default;

bool Runtime::running() const {
    const std::lock_guard guard(view_lock_);
    return view_.running;
}

Status Runtime::ensure_preset_editable(std::string_view preset_id) const {
    const std::lock_guard guard(view_lock_);
    if (!view_.running)
        return {};
    // A run may name its preset singly or in a list, so both places are searched.
    const bool in_use = (view_.preset_id && *view_.preset_id == preset_id) ||
                        std::find(view_.preset_ids.begin(), view_.preset_ids.end(), preset_id) !=
                            view_.preset_ids.end();
    if (in_use)
        return fail("Stop event watching before changing this preset.");
    return {};
}

void Runtime::event_result(std::string_view event_id, std::optional<std::string> error) {
    const std::lock_guard guard(view_lock_);
    const auto state = std::find_if(view_.event_states.begin(), view_.event_states.end(),
                                    [&](const EventState& s) { return s.event_id == event_id; });
    if (state == view_.event_states.end())
        return;
    // An empty error clears the one from an earlier poll; the time is stamped for failed polls
    // too.
    state->error = std::move(error);
    state->last_checked_at = state::now_ms();
}

void Runtime::publish(const Journal& journal, std::optional<std::string> error) {
    // Both copies are made before the lock is taken, so readers of the view wait only for the
    // moves.
    std::vector<Item> items = newest_first(journal.items, newest_view_items);
    std::vector<PrintAttempt> attempts = newest_first(journal.attempts, newest_view_attempts);
    const std::lock_guard guard(view_lock_);
    view_.items = std::move(items);
    view_.attempts = std::move(attempts);
    view_.next_printer = journal.config ? journal.config->next : 0;
    // During a run an empty error clears the shown one. Outside a run only a real error replaces
    // it.
    if (view_.running || error)
        view_.error = std::move(error);
}

View Runtime::view() const {
    const std::lock_guard guard(view_lock_);
    return view_;
}

void Runtime::set_view(View view) {
    const std::lock_guard guard(view_lock_);
    view_ = std::move(view);
}

void Runtime::record_approval(PreviewApproval approval) {
    const std::lock_guard guard(approvals_lock_);
    // Erasing the match before appending moves a repeated approval to the newest end, so it is
    // dropped last.
    std::erase_if(approvals_, [&](const PreviewApproval& earlier) {
        return earlier.account == approval.account && earlier.event_id == approval.event_id &&
               earlier.preset_id == approval.preset_id && earlier.source == approval.source;
    });
    approvals_.push_back(std::move(approval));
    // Entries go from the front, the oldest end: with 61 stored and a limit of 60, one is erased.
    if (approvals_.size() > most_preview_approvals)
        approvals_.erase(approvals_.begin(),
                         approvals_.end() - static_cast<std::ptrdiff_t>(most_preview_approvals));
}

std::vector<PreviewApproval> Runtime::approvals() const {
    const std::lock_guard guard(approvals_lock_);
    return approvals_;
}

void Runtime::replace_preparation(SheetPreparation preparation) {
    const std::lock_guard guard(preparation_lock_);
    preparation_ = std::move(preparation);
}

std::optional<SheetPreparation> Runtime::preparation() const {
    const std::lock_guard guard(preparation_lock_);
    return preparation_;
}

}  // namespace live_events
