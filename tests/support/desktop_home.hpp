#pragma once
// A private desktop home for a test: HOME and every XDG folder inside it, the system-wide XDG
// search folders pointed at empty folders of its own, and no display, so that nothing the test
// starts reads or writes the real user's files or asks anyone anything.
#include <filesystem>
#include <map>
#include <string>

namespace testing_support {

inline std::map<std::string, std::string> desktop_home_environment(
    const std::filesystem::path& home) {
    const std::map<std::string, std::filesystem::path> folders{
        {"XDG_DATA_HOME", home / ".local" / "share"}, {"XDG_CONFIG_HOME", home / ".config"},
        {"XDG_CACHE_HOME", home / ".cache"},          {"XDG_RUNTIME_DIR", home / "run"},
        {"XDG_DATA_DIRS", home / "no-data-dirs"},     {"XDG_CONFIG_DIRS", home / "no-config-dirs"},
    };
    std::map<std::string, std::string> environment{
        {"HOME", home.string()}, {"PATH", "/usr/bin:/bin"}, {"LANG", "C.UTF-8"},
        {"DISPLAY", ""},         {"WAYLAND_DISPLAY", ""},
    };
    for (const auto& [name, folder] : folders) {
        std::filesystem::create_directories(folder);
        environment[name] = folder.string();
    }
    std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
    return environment;
}

}  // namespace testing_support
