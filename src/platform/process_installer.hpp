#pragma once
// The self-update facility's hand-over: the verified installer is written to a private temporary
// folder and started detached (a new session, /dev/null on 0 to 2, no other descriptor, default
// signals), then the process ends with exit code 0.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace platform {

struct InstallerLaunch {
    std::string install_mode;  // "--mode=" + this
    bool restart = false;      // also "--restart", "--" and the process's own arguments
    // Put in front of the installer, as a handler for its file type would be; tests only.
    std::optional<std::filesystem::path> runner;
};

// The installer's arguments after its path.
std::vector<std::string> installer_arguments(const InstallerLaunch& launch,
                                             const std::vector<std::string>& own_arguments);

// This process's arguments after its program name.
std::vector<std::string> own_arguments();

// Writes and starts the installer; on success the folder is left to it. On failure the folder is
// removed and the system's reason answered.
Status launch_installer(std::string_view bytes, const InstallerLaunch& launch);

// Flushes the standard streams and ends the process at once, without running destructors while
// other threads still run.
[[noreturn]] void exit_after_install();

}  // namespace platform
