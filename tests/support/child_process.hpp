#pragma once
// A helper program the tests start: argv, its whole environment, its standard input and output as
// pipes; killed and reaped when the object goes.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

class ChildProcess {
  public:
    // With `quiet`, its standard error goes nowhere.
    ChildProcess(const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& environment, bool quiet = false);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool write(std::string_view bytes);
    void close_input();
    // The next line of standard output without its newline; nothing when none came in time or
    // the output ended.
    std::optional<std::string> read_line(std::chrono::milliseconds limit);
    // Everything still to come on standard output, until it ends or the time is up.
    std::string read_to_end(std::chrono::milliseconds limit);
    // Exit code, or 128 + the signal.
    int wait();
    void terminate();
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;
    int status_ = -1;
};

// Runs a program to its end: exit code and standard output.
struct ProgramRun {
    int exit_code = -1;
    std::string output;
};
ProgramRun run_program(const std::vector<std::string>& argv,
                       const std::map<std::string, std::string>& environment,
                       std::string_view input = {});

}  // namespace testing_support
