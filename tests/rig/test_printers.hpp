#pragma once
// The test printers for a test process. Under scripts/test the rig runs already and its environment
// is set (CORVANTA_RIG_ROOT); a test run alone starts a rig of its own here, which stops when this
// process ends, however it ends. Call before the first use of the print system in the process.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace test_printers {

// The rig's queues (see tests/rig/test-printers for their media, margins and resolutions).
inline constexpr const char* photo = "photo";
inline constexpr const char* office = "office";
inline constexpr const char* paused = "paused";
inline constexpr const char* rejecting = "rejecting";
inline constexpr const char* secured = "secured";
inline constexpr const char* pool = "pool";
// A second device with the photo device's sizes, for groups of two printers.
inline constexpr const char* twin = "twin";

struct Rig {
    std::filesystem::path root;
    std::string server;
    std::string empty_server;
    std::string photo_uri;
    std::string office_uri;
    std::string twin_uri;
};

namespace detail {

inline std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// ctest names the source folder; __FILE__ is relative where a compiler cache rewrites paths.
inline std::filesystem::path script() {
    if (const std::string source = env("CORVANTA_SOURCE_DIR"); !source.empty())
        return std::filesystem::path(source) / "tests" / "rig" / "test-printers";
    return std::filesystem::path(__FILE__).parent_path() / "test-printers";
}

// Lines "export KEY='VALUE'" into this process's environment.
inline void export_lines(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.rfind("export ", 0) != 0)
            continue;
        line.erase(0, 7);
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string value = line.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
            value = value.substr(1, value.size() - 2);
        }
        setenv(line.substr(0, equals).c_str(), value.c_str(), 1);
    }
}

inline void start_own_rig() {
    const std::string command = script().string() + " start --owner " + std::to_string(getpid());
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run " + command);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    if (pclose(pipe) != 0)
        throw std::runtime_error("the test printers did not start");
    export_lines(output);
    std::atexit([] {
        const std::string stop = script().string() + " stop '" + env("CORVANTA_RIG_ROOT") + "'";
        if (std::system(stop.c_str()) != 0)
            std::fputs("the test printers did not stop\n", stderr);
    });
}

inline Rig read_rig() {
    Rig rig{env("CORVANTA_RIG_ROOT"),         env("CUPS_SERVER"),
            env("CORVANTA_RIG_EMPTY_SERVER"), env("CORVANTA_RIG_PHOTO_URI"),
            env("CORVANTA_RIG_OFFICE_URI"),   env("CORVANTA_RIG_TWIN_URI")};
    // libcups reads its per-user options from HOME: keep the machine's out.
    setenv("HOME", (rig.root / "client").c_str(), 1);
    return rig;
}

}  // namespace detail

// The rig, started for this process when none runs; CUPS_SERVER points at its queues.
inline const Rig& rig() {
    static const Rig instance = [] {
        if (detail::env("CORVANTA_RIG_ROOT").empty())
            detail::start_own_rig();
        return detail::read_rig();
    }();
    return instance;
}

// A rig for this process alone, for a test that needs the queues in the states the rig gave them:
// under scripts/test other tests print on the shared rig at the same time, which makes its queues
// "printing". Call before anything else asks for rig().
inline const Rig& own_rig() {
    static const bool started = [] {
        detail::start_own_rig();
        return true;
    }();
    (void)started;
    return rig();
}

// Points this process at the rig's scheduler that has no queues.
inline void use_empty_server() {
    setenv("CUPS_SERVER", rig().empty_server.c_str(), 1);
}

}  // namespace test_printers
