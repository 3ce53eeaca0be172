#pragma once
// The one task that prints live events: cycles of polling the watched events, acknowledging
// earlier prints and printing at most one listed sheet per event on the group's next printer,
// until the stop flag or something that needs the user ends it. What it asks of the service and
// of the printers goes through the two interfaces below, so a run can be driven by doubles.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "live_events/journal.hpp"
#include "live_events/live_events_runtime.hpp"
#include "live_events/sheet_cache.hpp"
#include "platform/async_lock.hpp"
#include "platform/async_runtime.hpp"
#include "platform/file_instance_lock.hpp"
#include "platform/result.hpp"
#include "state/preset.hpp"

namespace live_events {

inline constexpr std::string_view not_listed_message =
    "Not listed as ready in CORVANTA; not printed automatically.";
inline constexpr std::string_view acknowledged_message =
    "Sent to printer; marked sent in CORVANTA. Physical completion is not confirmed.";
inline constexpr std::string_view submitted_message =
    "Sent to printer. Physical completion is not confirmed.";
inline constexpr std::string_view uncertain_message =
    "Submission was not confirmed. Check the system print queue before manually reprinting; no "
    "automatic retry.";
inline constexpr std::string_view unconfirmed_stop_text =
    "Monitoring stopped after an unconfirmed submission. Check the system print queue before "
    "reprinting. Other printers will not receive this sheet automatically.";
inline constexpr int wait_ticks = 12;

// The cloud service as one run sees it.
class WatchService {
  public:
    virtual ~WatchService() = default;
    virtual bool has_account() const = 0;
    // The event's ready sheets that are not printed yet, oldest first.
    virtual platform::Task<Result<std::vector<Sheet>>> sheets(std::string event_id) = 0;
    virtual platform::Task<Status> acknowledge(std::string event_id, std::string sheet_id) = 0;
    // The service's current description of the sheet and the path of its verified file.
    virtual platform::Task<Result<LocalSheet>> fetch(std::string event_id,
                                                     std::string sheet_id) = 0;
};

// A print whose printer was found able to take it and whose sheet fits.
class PreparedPrint {
  public:
    virtual ~PreparedPrint() = default;
    // True only when the print system confirms the job and did not cancel it.
    virtual platform::Task<bool> submit() = 0;
};

class SheetPrinter {
  public:
    virtual ~SheetPrinter() = default;
    // Finds and checks the preset's printer, builds the request and inspects the sheet.
    virtual platform::Task<Result<std::unique_ptr<PreparedPrint>>> prepare(
        state::StoredPreset preset, std::filesystem::path file, std::uint32_t copies,
        bool allow_margin_clipping) = 0;
};

struct WatchRun {
    std::shared_ptr<WatchService> service;
    std::shared_ptr<SheetPrinter> printer;  // never called in a dry run
    std::vector<state::StoredPreset> group;
    Journal journal;
    std::filesystem::path root;
    std::shared_ptr<platform::AsyncLock> backend_lock;
    std::shared_ptr<Runtime> runtime;
    std::vector<std::string> events;
    bool simulate = false;
    std::chrono::milliseconds tick{250};
};

// Nothing after a stop; the text that ended the run otherwise.
platform::Task<Status> run(WatchRun run);

// The run's own task: runs the watcher, closes the lease, then marks the view not running with
// the error that ended it. The lease goes first, so a start that sees `running` false is never
// refused as another process's watching.
platform::Task<void> watch_task(WatchRun run, std::shared_ptr<platform::FileInstanceLock> lease);

}  // namespace live_events
