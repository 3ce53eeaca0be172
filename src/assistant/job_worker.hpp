#pragma once
// The job worker: received jobs printed one at a time, oldest first, through the shared print
// path, each claimed once and its outcome recorded; what is unconfirmed or bad is left for review.
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assistant/app_handle.hpp"
#include "assistant/journal_index.hpp"
#include "json/tree.hpp"
#include "platform/async_runtime.hpp"

namespace assistant {

struct Claimed {
    std::filesystem::path path;
    json::Tree record;
};

// The oldest queued job of an allowed preset, marked "submitting" for this run and written back;
// nothing when none is waiting or any step fails. Blocks on the journal lock: call it on the
// blocking pool, holding the back-end lock.
std::optional<Claimed> claim_next(const std::filesystem::path& data_dir,
                                  const std::vector<std::string>& allowed_preset_ids,
                                  const std::string& run_id, JournalIndex& index);

// True when it worked on a job, false when none was waiting.
platform::Task<bool> process_next(AppHandle app, std::vector<std::string> allowed_preset_ids,
                                  std::string run_id, std::shared_ptr<JournalIndex> index);

// Whether `file` lies directly in the data folder's spool and holds bytes of digest `sha256`.
bool artwork_intact(const std::filesystem::path& data_dir, const std::string& file,
                    const std::string& sha256);

// Starts the worker thread and lets it go; it ends by itself once `stop` is set.
void start_worker_thread(AppHandle app, std::vector<std::string> allowed_preset_ids,
                         std::string run_id, std::shared_ptr<std::atomic<bool>> stop);

}  // namespace assistant
