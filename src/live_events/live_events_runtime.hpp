#pragma once
// The one shared object of live-event watching in a process: the view the front end is shown, the
// preview approvals a watch start must find, the sheet prepared for printing by hand, and the stop
// flag of the watch task. It does no watching itself; each operation takes one lock for a short
// copy and never holds two.
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "live_events/journal.hpp"
#include "live_events/sheet_preparation.hpp"
#include "live_events/view.hpp"
#include "platform/result.hpp"

namespace live_events {

inline constexpr std::size_t most_preview_approvals = 60;
inline constexpr std::size_t newest_view_items = 100;
inline constexpr std::size_t newest_view_attempts = 200;

class Runtime {
  public:
    Runtime();

    // Set without any lock, so stopping never waits for the view or a print in progress.
    void request_stop() { stop_.store(true, std::memory_order_seq_cst); }
    void clear_stop() { stop_.store(false, std::memory_order_seq_cst); }
    bool stop_requested() const { return stop_.load(std::memory_order_seq_cst); }

    bool running() const;
    // Refuses a change of a preset that running watching uses.
    Status ensure_preset_editable(std::string_view preset_id) const;
    // The outcome of one poll of one watched event; dropped for an event the view does not list.
    void event_result(std::string_view event_id, std::optional<std::string> error);
    // The journal's newest items and attempts, newest first, and its group turn. Outside a run the
    // view's error stays: it may say why the last watch ended, and only a start clears it.
    void publish(const Journal& journal, std::optional<std::string> error);
    View view() const;
    void set_view(View view);
    // Changes the view under its lock and answers a copy of the result.
    template <class Change>
    View change_view(Change change) {
        const std::lock_guard guard(view_lock_);
        change(view_);
        return view_;
    }

    // Replaces an earlier approval of the same account, event, preset and source; the oldest go
    // beyond the limit.
    void record_approval(PreviewApproval approval);
    std::vector<PreviewApproval> approvals() const;

    // The one preparation of the process: a new one discards the old, and reading leaves it, so
    // it stays usable until the next preparation or the exit.
    void replace_preparation(SheetPreparation preparation);
    std::optional<SheetPreparation> preparation() const;

  private:
    mutable std::mutex view_lock_;
    View view_;
    mutable std::mutex approvals_lock_;
    std::vector<PreviewApproval> approvals_;
    mutable std::mutex preparation_lock_;
    std::optional<SheetPreparation> preparation_;
    std::atomic<bool> stop_{false};
};

}  // namespace live_events
