#pragma once
// Which files of one folder some process is still writing, whoever owns them, from the folder's
// change notifications (inotify): a file created or modified, with no close after writing since,
// is still being written.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/file_descriptor.hpp"
#include "platform/file_lease.hpp"

namespace platform {

class FolderWriteWatch {
  public:
    // Watches `folder` from now on. A folder that cannot be watched gives a watch that cannot
    // tell anything.
    explicit FolderWriteWatch(const std::filesystem::path& folder);
    FolderWriteWatch(const FolderWriteWatch&) = delete;
    FolderWriteWatch& operator=(const FolderWriteWatch&) = delete;

    // Takes in the notifications that arrived, so that the kernel's queue does not overflow.
    void catch_up();
    // For a file directly in the folder: held while it is being written, none once its writer
    // closed it. A file without history since the watch began (there before, moved in), a path
    // outside the folder, and every file after lost notifications: cannot tell.
    WriterAnswer writer_of(const std::filesystem::path& path);

  private:
    enum class Seen { writing, closed };

    void read_events();
    void take(std::uint32_t mask, std::uint32_t cookie, const std::string& name);
    void lose_watch();

    std::filesystem::path folder_;
    UniqueFd notifications_;
    bool lost_ = false;  // the watch ended: nothing more will be heard
    std::unordered_map<std::string, Seen> seen_;
    // What a file renamed within the folder takes to its new name, by the rename's cookie.
    std::unordered_map<std::uint32_t, Seen> moving_;
    std::mutex mutex_;
};

}  // namespace platform
