#pragma once
// Folders and files for the hot-folder tests, on the build tree's disk.
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/file_instance_lock.hpp"
#include "support/temp_folder.hpp"

namespace automation_test {

using testing_support::read_file;
using testing_support::write_file;

class Scratch {
  public:
    Scratch() {
        std::string pattern = std::string(CORVANTA_SCRATCH_ROOT) + "/scratch-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
    // A new folder below the scratch folder, with its parents.
    std::string folder(std::string_view name) const {
        std::filesystem::create_directories(path_ / name);
        return (path_ / name).string();
    }

  private:
    std::filesystem::path path_;
};

// The names of what a folder holds, sorted.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Holds "automation.lock" with flock(1) until destroyed.
class OtherProcessLease {
  public:
    explicit OtherProcessLease(const std::filesystem::path& lock_file)
        : pipe_(::popen(("exec flock " + lock_file.string() + " cat").c_str(), "we")),
          lock_file_(lock_file) {
        // flock(1) has the lock once ours cannot be taken.
        for (int tries = 0; tries < 1000 && !held_elsewhere(); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~OtherProcessLease() {
        if (pipe_ != nullptr)
            ::pclose(pipe_);
    }
    bool held_elsewhere() const {
        auto lock = platform::FileInstanceLock::try_acquire(lock_file_);
        return lock && !lock->has_value();
    }

  private:
    FILE* pipe_;
    std::filesystem::path lock_file_;
};

// Whether flock(1) can take the lock at once: no process holds it.
inline bool lock_is_free(const std::filesystem::path& lock_file) {
    return std::system(("flock -n " + lock_file.string() + " true").c_str()) == 0;
}

}  // namespace automation_test
