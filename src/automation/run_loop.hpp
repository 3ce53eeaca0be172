#pragma once
// One hot-folder run: scan, wait for stable files, freeze, inspect, submit once, archive, and
// record every step in the journal. It never prints one file version twice and never retries an
// unconfirmed submission.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "automation/config.hpp"
#include "automation/controller.hpp"
#include "automation/journal.hpp"
#include "automation/print_adapter.hpp"
#include "automation/scan.hpp"
#include "platform/async_lock.hpp"
#include "platform/async_runtime.hpp"
#include "platform/file_io.hpp"
#include "platform/file_write_watch.hpp"
#include "platform/result.hpp"

namespace automation {

struct RunLoop {
    std::filesystem::path data_dir;
    AutomationConfig config;
    Journal journal;
    Baseline baseline;
    std::shared_ptr<PrintAdapter> adapter;
    std::shared_ptr<Controller> controller;
    CancelFlag cancel;
    std::shared_ptr<platform::AsyncLock> backend_lock;
    std::shared_ptr<platform::AsyncRuntime> runtime;
    std::chrono::milliseconds interval{1000};
    std::optional<std::uint64_t> turn_limit;
    // Every file step of a file's road, from the freeze to the source's removal.
    platform::FileSystem* files = &platform::system_file_system();
    // The incoming folder's watch, begun before the start answers so that a file written from
    // then on has its history; without one the run begins its own.
    std::shared_ptr<platform::FolderWriteWatch> watch = nullptr;
};

// Success when stopped (or at the turn limit); otherwise the text that ended the run.
platform::Task<::Status> run_loop(RunLoop run);

}  // namespace automation
