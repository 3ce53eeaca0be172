#pragma once
// Runs one program to its end and collects what it wrote: standard input empty, standard output and
// standard error read together, the child in a process group of its own that is killed when the
// time limit passes, when the program itself has ended (what it left running), or when the spawning
// thread ends. The working folder and environment are this
// process's.
#include <chrono>
#include <string>
#include <vector>

#include "platform/result.hpp"

namespace platform {

struct ProcessCommand {
    std::string program;  // looked up on PATH when it holds no '/'
    std::vector<std::string> arguments;
};

struct ProcessOutcome {
    std::string output;
    std::string errors;
    int exit_code = 0;       // 128 + the signal when a signal ended it
    bool timed_out = false;  // the limit passed and the process group was killed
};

// Fails only when the program cannot be started: the system's message, such as "No such file or
// directory".
Result<ProcessOutcome> run_process(const ProcessCommand& command, std::chrono::milliseconds limit);

}  // namespace platform
