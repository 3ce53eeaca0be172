/*
 * Runs a program with its standard input and output connected to pipes, and reads its answers
 * under a time limit. Output collects in pending_, which read_line and read_to_end share, so text
 * read past one line is kept for the next call. The exit status is stored once the child has been
 * reaped, and wait and terminate rely on it to leave a finished child alone.
 */
#include "support/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

namespace testing_support {

namespace {

// Setting the descriptor to -1 makes a second call harmless, as when close_input is followed by
// the destructor.
void close_fd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The pointers refer into the given strings, so texts must outlive them and stay unchanged. The
// closing null marks the end of the list for posix_spawnp.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts)
        out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& environment, bool quiet) {
    ::signal(SIGPIPE, SIG_IGN);
    int input[2], output[2];
    // O_CLOEXEC keeps the original pipe ends out of the child. A child holding the writing end of
    // its own input would never see that input end.
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argv_texts = argv;
    std::vector<std::string> env_texts;
    for (const auto& [name, value] : environment)
        env_texts.push_back(name + "=" + value);
    auto args = pointers(argv_texts);
    auto envp = pointers(env_texts);
    const int spawned =
        ::posix_spawnp(&pid_, args.front(), &actions, nullptr, args.data(), envp.data());
    // The child has its own copies by now. The parent must drop its writing end of the output, or
    // reading would never reach the end.
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    input_ = input[1];
    output_ = output[0];
    if (spawned != 0) {
        pid_ = -1;
        throw std::runtime_error("could not start " + argv.front());
    }
}

ChildProcess::~ChildProcess() {
    terminate();
    close_fd(input_);
    close_fd(output_);
}

bool ChildProcess::write(std::string_view bytes) {
    while (!bytes.empty()) {
        // A pipe may take only part of the bytes: if 4096 of 10000 go through, the next round
        // sends the remaining 5904.
        const ssize_t sent = ::write(input_, bytes.data(), bytes.size());
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

void ChildProcess::close_input() {
    close_fd(input_);
}

std::optional<std::string> ChildProcess::read_line(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // A complete line already in pending_ is returned without polling. After "a\nb" the first call
    // gives "a", and "b" stays until its newline arrives; a timeout keeps it too.
    while (pending_.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{output_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return std::nullopt;
        char buffer[4096];
        const ssize_t got = ::read(output_, buffer, sizeof buffer);
        if (got <= 0)
            return std::nullopt;
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
    const auto end = pending_.find('\n');
    std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    return line;
}

std::string ChildProcess::read_to_end(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{output_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[4096];
        const ssize_t got = ::read(output_, buffer, sizeof buffer);
        if (got <= 0)
            break;
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
    return std::exchange(pending_, std::string());
}

int ChildProcess::wait() {
    if (status_ >= 0 || pid_ < 0)
        return status_;
    int raw = 0;
    while (::waitpid(pid_, &raw, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // An exit code is kept as it is, while death by a signal gives 128 plus its number, so
    // SIGTERM, 15, gives 143. Neither is negative, so a stored status shows that the child was
    // reaped.
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return status_;
}

void ChildProcess::terminate() {
    if (status_ >= 0 || pid_ < 0)
        return;
    ::kill(pid_, SIGTERM);
    wait();
}

ProgramRun run_program(const std::vector<std::string>& argv,
                       const std::map<std::string, std::string>& environment,
                       std::string_view input) {
    ChildProcess child(argv, environment, true);
    child.write(input);
    child.close_input();
    ProgramRun run;
    // Output is read before waiting, since a child blocked on a full pipe would never exit.
    run.output = child.read_to_end(std::chrono::seconds(20));
    run.exit_code = child.wait();
    return run;
}

}  // namespace testing_support
