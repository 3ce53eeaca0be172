/*
 * Drives a child process over three pipes. The constructor spawns it with a controlled
 * environment, requests then write a line and read one back under a deadline, and waiting closes
 * the child's input before reaping it. The exit status is stored once, and both repeated waits and
 * the destructor rely on it. Bytes read too far stay in buffers between calls. On top of this sit
 * a one-shot run over a list of lines and a session that prepares its own folders and speaks JSON.
 */
#include "support/test_host.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testing_support {

namespace {

constexpr int kAnswerTimeoutMs = 20000;

// Close-on-exec matters here: a child that inherited the write end of its own input pipe would
// never see that input end.
void make_pipe(int ends[2]) {
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
}

// Later assignments win: the caller's environment first, then the two folder variables, then the
// given values. The bus address is erased before the given values go in, so a test can still
// supply one.
std::vector<std::string> child_environment(const std::filesystem::path& home,
                                           const std::map<std::string, std::string>& given) {
    std::map<std::string, std::string> values;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        // Splits at the first equals sign, so "A=b=c" becomes A with the value "b=c".
        const auto equals = text.find('=');
        if (equals != std::string_view::npos)
            values[std::string(text.substr(0, equals))] = std::string(text.substr(equals + 1));
    }
    // The caller's session bus would reach the real keyring; a test that wants one gives its own.
    values.erase("DBUS_SESSION_BUS_ADDRESS");
    values["HOME"] = home.string();
    values["XDG_DATA_HOME"] = (home / ".local" / "share").string();
    for (const auto& [name, value] : given)
        values[name] = value;
    std::vector<std::string> out;
    for (const auto& [name, value] : values)
        out.push_back(name + "=" + value);
    return out;
}

// The result points into the given strings, which must stay alive and unchanged until the spawn
// call has returned. The closing null marks the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts)
        out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// Resetting to -1 makes a second call harmless, so input closed early is not closed again by wait
// or the destructor.
void close_fd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

}  // namespace

TestHost::TestHost(const std::vector<std::string>& arguments, const std::filesystem::path& home,
                   const std::map<std::string, std::string>& environment) {
    // A host that has ended must not end the test too when it is sent a line.
    ::signal(SIGPIPE, SIG_IGN);
    int input[2], output[2], errors[2];
    make_pipe(input);
    make_pipe(output);
    make_pipe(errors);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies on descriptors 0, 1 and 2 do not carry the close-on-exec flag, so they are what
    // the host keeps.
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);

    std::vector<std::string> argv_texts{CORVANTA_TEST_HOST};
    argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env_texts = child_environment(home, environment);
    auto argv = pointers(argv_texts);
    auto envp = pointers(env_texts);
    const int spawned =
        ::posix_spawn(&pid_, argv.front(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    ::close(errors[1]);
    // The parent keeps the opposite ends. Its copies of the child's ends had to be closed, or
    // reading output and errors would never reach the end.
    input_ = input[1];
    output_ = output[0];
    errors_ = errors[0];
    if (spawned != 0)
        throw std::runtime_error("could not start the test host");
}

TestHost::~TestHost() {
    // A status still at -1 means the child has not been reaped yet.
    if (status_ < 0 && pid_ > 0)
        kill_hard();
    close_fd(input_);
    close_fd(output_);
    close_fd(errors_);
}

void TestHost::send(std::string_view line) {
    const std::string sent = std::string(line) + '\n';
    (void)::write(input_, sent.data(), sent.size());
}

// Takes the oldest unread line, so an answer to a line passed to send would be returned by the
// next request.
std::string TestHost::request(std::string_view line) {
    std::string sent(line);
    sent += '\n';
    if (::write(input_, sent.data(), sent.size()) != static_cast<ssize_t>(sent.size()))
        return "";
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
    while (pending_.find('\n') == std::string::npos) {
        // The time left is worked out again on each turn, so an answer arriving in pieces still
        // has one limit of 20000 ms in total.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{output_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return "";
        char buffer[4096];
        const ssize_t got = ::read(output_, buffer, sizeof buffer);
        if (got <= 0)
            return "";
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
    // With "a\nb" pending, "a" is returned and "b" stays as the start of the next answer.
    const auto end = pending_.find('\n');
    std::string answer = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    return answer;
}

void TestHost::close_input() {
    close_fd(input_);
}

int TestHost::wait() {
    if (status_ >= 0)
        return status_;
    // A host that reads until its input ends can finish only after this, so it must come before
    // waitpid.
    close_input();
    int raw = 0;
    while (::waitpid(pid_, &raw, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("waitpid failed");
    }
    // Both forms are zero or more, which keeps -1 free to mean "not ended"; SIGKILL gives 128 + 9
    // = 137.
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return status_;
}

void TestHost::kill_hard() {
    ::kill(pid_, SIGKILL);
    // Reaps the child and stores its status, so the destructor does not signal the process id
    // again.
    wait();
}

bool TestHost::wait_for_error_text(std::string_view text, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Searches everything read so far, so text split across two reads is found and text seen by an
    // earlier call succeeds at once.
    while (errors_read_.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{errors_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buffer[4096];
        const ssize_t got = ::read(errors_, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        errors_read_.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

std::string TestHost::error_output() {
    // With the host ended, the loop below can read to the end of the pipe; what
    // wait_for_error_text already took is put in front.
    wait();
    std::string text = errors_read_;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(errors_, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

HostRun run_host(const std::vector<std::string>& arguments, const std::vector<std::string>& lines,
                 const std::filesystem::path& home) {
    TestHost host(arguments, home);
    HostRun run;
    // A request without an answer adds an empty string, so answers keep the same positions as
    // lines.
    for (const std::string& line : lines)
        run.answers.push_back(host.request(line));
    run.exit_code = host.wait();
    run.error_output = host.error_output();
    return run;
}

HostSession::HostSession(const Start& start) : data_(home_.path() / "data") {
    std::vector<std::string> arguments{"--data-dir", data_.string()};
    if (start.dialog_answers) {
        std::string answers;
        for (const std::string& line : *start.dialog_answers)
            answers += line + "\n";
        const std::filesystem::path dialogs = home_.path() / "dialogs.jsonl";
        write_file(dialogs, answers);
        arguments.insert(arguments.end(), {"--dialogs", dialogs.string()});
    }
    // Only the path of the data folder has been formed by now; this constructor does not create
    // the folder itself.
    if (start.seed)
        start.seed(data_);
    // Started last, so the dialog file and seeded data are in place. As host_ is declared after
    // home_, it is destroyed first, and the process is gone before its folder is removed.
    host_.emplace(arguments, home_.path());
}

std::string HostSession::answer_line(std::string_view command, const nlohmann::json& arguments) {
    const nlohmann::json request{{"cmd", command}, {"args", arguments}};
    // dump() without an indent escapes line breaks inside strings, so the request stays on one
    // line.
    std::string answer = host_->request(request.dump());
    if (answer.empty())
        throw std::runtime_error("the test host did not answer " + std::string(command));
    return answer;
}

nlohmann::json HostSession::call(std::string_view command, const nlohmann::json& arguments) {
    return nlohmann::json::parse(answer_line(command, arguments));
}

}  // namespace testing_support
