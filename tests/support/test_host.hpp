#pragma once
// Runs corvanta-test-host as a child process for the tests: requests go in on its standard input
// one line each, answers come back one line each.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "support/temp_folder.hpp"

namespace testing_support {

// A fresh folder below the system's temporary folder, removed with everything in it.
using TempDir = TempFolder;

class TestHost {
  public:
    // HOME and XDG_DATA_HOME are always given (by `environment` or pointed at `home`), so that the
    // host never touches the real user's folders; the caller's session bus is left out unless
    // `environment` gives DBUS_SESSION_BUS_ADDRESS.
    TestHost(const std::vector<std::string>& arguments, const std::filesystem::path& home,
             const std::map<std::string, std::string>& environment = {});
    ~TestHost();  // kills the host when it still runs
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    // Sends one line and waits for the answer line; "" when the host answered nothing in time.
    std::string request(std::string_view line);
    // Sends one line without waiting for an answer.
    void send(std::string_view line);
    void close_input();
    // Waits for the host to end: its exit code, or 128 + the signal that ended it.
    int wait();
    void kill_hard();
    // What the host wrote on standard error, once it has ended.
    std::string error_output();
    // Waits until the host has written `text` on standard error; false when it did not in time
    // or ended first.
    bool wait_for_error_text(std::string_view text, std::chrono::milliseconds limit);

  private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int errors_ = -1;
    std::string pending_;      // output read past the last answer line
    std::string errors_read_;  // standard error read before the end
    int status_ = -1;
};

struct HostRun {
    std::vector<std::string> answers;
    std::string error_output;
    int exit_code;
};

// The host as the front end meets it, over a home folder of its own with the data folder "data" in
// it; with dialog answers, the host reads them from "dialogs.jsonl" there (--dialogs).
class HostSession {
  public:
    struct Start {
        std::optional<std::vector<std::string>> dialog_answers;       // one JSON object each
        std::function<void(const std::filesystem::path& data)> seed;  // runs before the host starts
    };
    explicit HostSession(const Start& start = {});

    const std::filesystem::path& home() const { return home_.path(); }
    const std::filesystem::path& data() const { return data_; }
    TestHost& host() { return *host_; }
    // The answer object of one command: {"ok": …} or {"error": "…"}; throws when there is none.
    nlohmann::json call(std::string_view command, const nlohmann::json& arguments);
    // The same answer as the host wrote it, to check its bytes.
    std::string answer_line(std::string_view command, const nlohmann::json& arguments);

  private:
    TempDir home_;
    std::filesystem::path data_;
    std::optional<TestHost> host_;
};

// Runs the host over `lines` to the end of its input.
HostRun run_host(const std::vector<std::string>& arguments, const std::vector<std::string>& lines,
                 const std::filesystem::path& home);

}  // namespace testing_support
