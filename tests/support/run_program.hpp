/*
 * Starts the program with its output on a pipe, drains the pipe and only then reaps the child,
 * because a child with more output than the pipe holds would block if it were waited for first.
 */
#pragma once
// Runs a program to its end with the arguments as given (no shell) and collects its standard
// output, for tests that make fixtures with command-line tools.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace testing_support {

struct ProgramRun {
    int exit_code = -1;
    std::string output;
};

// The first argument is the program, looked up on PATH, so the list must not be empty.
inline ProgramRun run_program(const std::vector<std::string>& arguments) {
    int output[2];
    // Close-on-exec keeps the original pipe ends out of the program; the copy on descriptor 1
    // stays open.
    if (::pipe2(output, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    ProgramRun run;
    // A failed start shows as exit code -1 with empty output, not as an exception.
    if (spawned != 0) {
        ::close(output[0]);
        return run;
    }
    char buffer[4096];
    for (ssize_t count; (count = ::read(output[0], buffer, sizeof buffer)) != 0;) {
        if (count < 0)
            break;
        run.output.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(output[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program ended by signal 9 gives 128 + 9 = 137.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

}  // namespace testing_support
