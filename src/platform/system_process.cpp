#include "platform/system_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/file_descriptor.hpp"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

std::string plain_error_text(int error_number) {
    char buffer[256];
    return strerror_r(error_number, buffer, sizeof buffer);
}

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

Result<Pipe> make_pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return fail(plain_error_text(errno));
    return Pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void become(const std::vector<char*>& argv, pid_t parent, int output, int errors,
                         int exec_failure) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127);
    const int empty = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (empty < 0 || ::dup2(empty, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 ||
        ::dup2(errors, STDERR_FILENO) < 0) {
        const int error_number = errno;
        [[maybe_unused]] auto written = ::write(exec_failure, &error_number, sizeof error_number);
        ::_exit(127);
    }
    ::signal(SIGPIPE, SIG_DFL);
    ::execvp(argv[0], argv.data());
    const int error_number = errno;
    [[maybe_unused]] auto written = ::write(exec_failure, &error_number, sizeof error_number);
    ::_exit(127);
}

// 0 when the program was started; its errno otherwise.
int start_failure(UniqueFd& exec_failure) {
    int error_number = 0;
    ssize_t got;
    do {
        got = ::read(exec_failure.get(), &error_number, sizeof error_number);
    } while (got < 0 && errno == EINTR);
    return got == sizeof error_number ? error_number : 0;
}

// After the kill, a descendant that left the group could still hold the pipes open.
constexpr std::chrono::milliseconds kGraceAfterKill{5000};
// How often the reader looks whether the program itself has ended.
constexpr int kExitCheckMs = 100;

// The program has ended; it stays a zombie to be reaped, so its group id stays its own.
bool has_ended(pid_t child) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == child;
}

// One captured stream: what is kept of it, and how much may be kept.
struct Capture {
    std::string* into;
    std::size_t cap;
};

// Appends what fits under the cap; whether anything had to be dropped.
bool keep(Capture& capture, const char* bytes, std::size_t count) {
    const std::size_t room = capture.cap - std::min(capture.cap, capture.into->size());
    capture.into->append(bytes, std::min(room, count));
    return count > room;
}

// Reads both pipes until they close. Once the program ends, the limit passes or its standard
// output passes its cap, what is left of its process group is killed, so that a descendant holding
// the pipes cannot keep the caller.
void read_until_closed(int output, int errors, pid_t group, const ProcessLimits& limits,
                       ProcessOutcome& outcome) {
    auto deadline = Clock::now() + limits.time;
    bool group_killed = false;
    std::array<pollfd, 2> ends{{{output, POLLIN, 0}, {errors, POLLIN, 0}}};
    std::array<Capture, 2> into{
        {{&outcome.output, limits.output_bytes}, {&outcome.errors, limits.kept_error_bytes}}};
    int open_ends = 2;
    while (open_ends > 0) {
        const bool late = Clock::now() >= deadline;
        if (group_killed && late)
            return;
        if (!group_killed && (late || outcome.output_cut || has_ended(group))) {
            ::kill(-group, SIGKILL);
            group_killed = true;
            outcome.timed_out = late;
            deadline = Clock::now() + kGraceAfterKill;
        }
        const int ready = ::poll(ends.data(), ends.size(), kExitCheckMs);
        if (ready < 0 && errno != EINTR)
            return;
        for (std::size_t i = 0; i < ends.size() && ready > 0; ++i) {
            if (ends[i].fd < 0 || ends[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t got = ::read(ends[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                const bool dropped = keep(into[i], buffer, static_cast<std::size_t>(got));
                // Past its cap the output is no answer; errors past theirs are only drained.
                if (dropped && i == 0 && !outcome.output_cut) {
                    outcome.output_cut = true;
                    ends[i].fd = -1;
                    --open_ends;
                }
            } else if (got == 0 || errno != EINTR) {
                ends[i].fd = -1;
                --open_ends;
            }
        }
    }
}

int wait_for_exit(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return 128;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

Result<ProcessOutcome> run_process(const ProcessCommand& command, const ProcessLimits& limits) {
    std::vector<std::string> texts{command.program};
    texts.insert(texts.end(), command.arguments.begin(), command.arguments.end());
    std::vector<char*> argv;
    argv.reserve(texts.size() + 1);
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    Pipe output = TRY(make_pipe());
    Pipe errors = TRY(make_pipe());
    Pipe exec_failure = TRY(make_pipe());
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0)
        return fail(plain_error_text(errno));
    if (child == 0)
        become(argv, parent, output.write.get(), errors.write.get(), exec_failure.write.get());
    ::setpgid(child, child);
    output.write.reset();
    errors.write.reset();
    exec_failure.write.reset();
    if (const int error_number = start_failure(exec_failure.read); error_number != 0) {
        wait_for_exit(child);
        return fail(plain_error_text(error_number));
    }
    ProcessOutcome outcome;
    read_until_closed(output.read.get(), errors.read.get(), child, limits, outcome);
    outcome.exit_code = wait_for_exit(child);
    return outcome;
}

}  // namespace platform
