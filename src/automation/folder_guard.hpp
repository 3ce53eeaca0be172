#pragma once
// The identity of the incoming and sent folders at the start of a run, so that a folder moved,
// replaced, turned into a link or removed meanwhile stops the run.
#include <cstdint>
#include <string>
#include <vector>

#include "automation/config.hpp"
#include "platform/result.hpp"

namespace automation {

struct FolderIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FolderIdentity&) const = default;
};

// The folder itself, opened without following a link.
Result<FolderIdentity> folder_identity(const std::string& path);

class FolderGuard {
  public:
    struct Folder {
        std::string path;  // canonical, as the validated configuration names it
        FolderIdentity identity;
    };

    // The incoming folder, then the sent folder.
    static Result<FolderGuard> capture(const AutomationConfig& config);
    ::Status validate() const;

    const std::vector<Folder>& folders() const { return folders_; }

  private:
    std::vector<Folder> folders_;
};

}  // namespace automation
