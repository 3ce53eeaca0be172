/*
 * Wraps another file system so that a test can number its calls, log them and end the process at a
 * chosen one. Each override passes its operation name, a text for the log and the real call to
 * counted, which runs begin, the call and end in that order. The count, the log and the kill
 * before a call are handled under one mutex, but the wrapped call runs outside it, so calls from
 * several threads may overlap.
 */
#include "main/test_host_file_calls.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <string>

#include "platform/system_error.hpp"

namespace app {
namespace {

std::string number_text(std::uint64_t value) {
    // The largest 64-bit value has 20 digits, so the conversion always fits and its error code
    // needs no check.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

std::string fd_text(int fd) {
    // A negative descriptor is written as 0, since the cast to unsigned would turn -1 into a
    // 20-digit number.
    return "fd " + number_text(static_cast<std::uint64_t>(fd < 0 ? 0 : fd));
}

std::string pair_text(const std::filesystem::path& from, const std::filesystem::path& to) {
    return from.string() + " -> " + to.string();
}

}  // namespace

Result<std::unique_ptr<CountingFileSystem>> CountingFileSystem::make(
    platform::FileSystem& inner, FileCallKill kill,
    const std::optional<std::filesystem::path>& log) {
    // Stays without a descriptor when no log is asked for, and begin then skips the logging.
    platform::UniqueFd log_fd;
    if (log) {
        // O_EXCL makes an existing file an error, so a log never mixes the lines of two runs.
        log_fd = platform::UniqueFd(
            ::open(log->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600));
        if (!log_fd.ok())
            return fail("--file-call-log: " + platform::last_system_error_text());
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<CountingFileSystem>(
        new CountingFileSystem(inner, kill, std::move(log_fd)));
}

CountingFileSystem::CountingFileSystem(platform::FileSystem& inner, FileCallKill kill,
                                       platform::UniqueFd log)
    : inner_(inner), kill_(kill), log_(std::move(log)) {}

std::uint64_t CountingFileSystem::begin(std::string_view operation, std::string_view subject) {
    // Held until the line is written, so that numbers are unique and the log lines stand in number
    // order even when several threads make calls.
    const std::lock_guard held(counting_);
    const std::uint64_t call = ++calls_;
    if (log_.ok()) {
        const auto since_boot = std::chrono::steady_clock::now().time_since_epoch();
        const std::string line =
            number_text(call) + " " +
            number_text(static_cast<std::uint64_t>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(since_boot).count())) +
            " " + std::string(operation) + " " + std::string(subject) + "\n";
        // One write a line; a short log only makes the test fail, never the run.
        (void)!::write(log_.get(), line.data(), line.size());
    }
    // An empty optional never equals a number, so without the option nothing is killed. With
    // before = 3 the log ends with the line of call 3, although that call never ran.
    if (kill_.before == call)
        ::raise(SIGKILL);
    return call;
}

// Needs no lock: the kill settings do not change after construction, and the number is the
// caller's own. With several threads, calls numbered higher may already have run by now.
void CountingFileSystem::end(std::uint64_t call) const {
    if (kill_.after == call)
        ::raise(SIGKILL);
}

platform::NewFile CountingFileSystem::create_new(const std::filesystem::path& path) {
    return counted("create_new", path.string(), [&] { return inner_.create_new(path); });
}

platform::ErrorNumber CountingFileSystem::write_all(int fd, std::span<const std::uint8_t> bytes) {
    return counted("write_all", fd_text(fd), [&] { return inner_.write_all(fd, bytes); });
}

platform::ErrorNumber CountingFileSystem::flush(int fd) {
    return counted("flush", fd_text(fd), [&] { return inner_.flush(fd); });
}

platform::ErrorNumber CountingFileSystem::close(int fd) {
    return counted("close", fd_text(fd), [&] { return inner_.close(fd); });
}

platform::ErrorNumber CountingFileSystem::replace(const std::filesystem::path& from,
                                                  const std::filesystem::path& to) {
    return counted("replace", pair_text(from, to), [&] { return inner_.replace(from, to); });
}

platform::ErrorNumber CountingFileSystem::flush_folder(const std::filesystem::path& folder) {
    return counted("flush_folder", folder.string(), [&] { return inner_.flush_folder(folder); });
}

platform::ErrorNumber CountingFileSystem::remove(const std::filesystem::path& path) {
    return counted("remove", path.string(), [&] { return inner_.remove(path); });
}

platform::ErrorNumber CountingFileSystem::rename_new(const std::filesystem::path& from,
                                                     const std::filesystem::path& to) {
    return counted("rename_new", pair_text(from, to), [&] { return inner_.rename_new(from, to); });
}

}  // namespace app
