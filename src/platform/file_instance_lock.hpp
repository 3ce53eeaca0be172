#pragma once
// One application instance per data folder: an exclusive whole-file lock (flock) on a lock file
// that stays open for the life of the process. The lock belongs to the open file, so it ends with
// the process however it ends, and the file is opened close-on-exec so that no program started
// later (a PDF viewer, a helper) inherits it.
#include <filesystem>
#include <optional>

#include "platform/result.hpp"

namespace platform {

class FileInstanceLock {
  public:
    // Opens the file for reading and writing, creating it when missing and never truncating it,
    // and locks it without waiting. Answers nothing when another open file holds the lock; any
    // other failure is its system error text.
    static Result<std::optional<FileInstanceLock>> try_acquire(const std::filesystem::path& path);

    FileInstanceLock(FileInstanceLock&& other) noexcept;
    FileInstanceLock& operator=(FileInstanceLock&& other) noexcept;
    FileInstanceLock(const FileInstanceLock&) = delete;
    FileInstanceLock& operator=(const FileInstanceLock&) = delete;
    ~FileInstanceLock();

  private:
    explicit FileInstanceLock(int descriptor) : descriptor_(descriptor) {}
    void close();

    int descriptor_ = -1;
};

}  // namespace platform
