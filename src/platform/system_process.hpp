#pragma once
// Runs one program to its end and collects what it wrote: standard input empty, standard output and
// standard error read together, the child in a process group of its own that is killed when the
// time limit passes, when its standard output passes its cap, when the program itself has ended
// (what it left running), or when the spawning thread ends. Standard error past its cap is read and
// dropped, so neither stream can grow the caller's memory beyond its cap. The working folder and
// environment are this process's.
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/result.hpp"

namespace platform {

struct ProcessCommand {
    std::string program;  // looked up on PATH when it holds no '/'
    std::vector<std::string> arguments;
};

struct ProcessLimits {
    std::chrono::milliseconds time;
    std::size_t output_bytes;      // more standard output than this ends the process group
    std::size_t kept_error_bytes;  // standard error beyond this is drained and dropped
};

struct ProcessOutcome {
    std::string output;       // at most the cap
    std::string errors;       // the first bytes of standard error, at most the kept count
    int exit_code = 0;        // 128 + the signal when a signal ended it
    bool timed_out = false;   // the limit passed and the process group was killed
    bool output_cut = false;  // standard output passed its cap and the process group was killed
};

// Fails only when the program cannot be started: the system's message, such as "No such file or
// directory".
Result<ProcessOutcome> run_process(const ProcessCommand& command, const ProcessLimits& limits);

}  // namespace platform
