#pragma once
// Finding a running rendering helper by its work folder, for tests that kill it or its host.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace booth_test {

// The arguments of a running process, NUL-separated as the kernel keeps them.
inline std::vector<std::string> arguments_of(const std::filesystem::path& process) {
    std::ifstream in(process / "cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    for (std::string argument; std::getline(in, argument, '\0');)
        arguments.push_back(argument);
    return arguments;
}

// The pid of a helper whose work folder `folder_matches`, or 0 when none runs (yet).
inline int helper_working_in(const std::function<bool(const std::string&)>& folder_matches) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::vector<std::string> arguments = arguments_of(entry.path());
        if (arguments.size() == 5 && arguments[1].ends_with("/windows/renderer.cjs") &&
            folder_matches(arguments[3]))
            return std::stoi(name);
    }
    return 0;
}

}  // namespace booth_test
