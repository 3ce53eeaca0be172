#pragma once
// Whether another process may still be writing a source the hot folder opened: the read lease
// where the kernel grants one (the user's own files), else what the watch of the source's folder
// saw, which covers files of every owner.
#include <filesystem>
#include <memory>
#include <utility>

#include "platform/file_lease.hpp"
#include "platform/file_write_watch.hpp"

namespace automation {

class WriterCheck {
  public:
    using Lease = platform::WriterAnswer (*)(int fd);

    // The lease alone.
    WriterCheck() = default;
    explicit WriterCheck(std::shared_ptr<platform::FolderWriteWatch> watch,
                         Lease lease = platform::lease_writer_answer)
        : lease_(lease), watch_(std::move(watch)) {}

    // `fd` is `path` opened for reading.
    platform::WriterAnswer writer_of(int fd, const std::filesystem::path& path) const;

  private:
    Lease lease_ = platform::lease_writer_answer;
    std::shared_ptr<platform::FolderWriteWatch> watch_;
};

}  // namespace automation
