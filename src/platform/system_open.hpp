#pragma once
// Opening a file in the application the desktop associates with its type, as a double-click in
// the file manager would. The caller does not wait for that application, only for the hand-over.
#include <filesystem>

namespace platform {

class DocumentOpener {
  public:
    virtual ~DocumentOpener() = default;

    // Blocks until the desktop has handed `path` to its default application; false when the
    // desktop could not (no application for the type, no such file).
    virtual bool open(const std::filesystem::path& path) = 0;
};

}  // namespace platform
