/*
 * Replaces a file at the moment another program touches it, using inotify and a background thread.
 * The constructor sets up the watch before starting the thread, so no event after it is missed.
 * The thread sleeps until the folder reports the wanted name, renames once and ends; the
 * destructor wakes it through an eventfd and joins it. Only the atomic flag changes while both
 * threads run.
 */
#include "updates/support_file_swap.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace update_fixtures {

SwapOnEvent::SwapOnEvent(const std::filesystem::path& folder, std::string name,
                         std::uint32_t events, std::filesystem::path replacement)
    : folder_(folder), name_(std::move(name)), replacement_(std::move(replacement)) {
    inotify_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    if (inotify_ < 0 || wake_ < 0 || ::inotify_add_watch(inotify_, folder.c_str(), events) < 0)
        throw std::runtime_error("cannot watch " + folder.string());
    thread_ = std::thread([this] { watch(); });
}

SwapOnEvent::~SwapOnEvent() {
    // Makes the eventfd readable, which ends a poll without a time limit; the join would otherwise
    // wait forever if no event came. The descriptors are closed only after the thread has stopped
    // using them.
    const std::uint64_t one = 1;
    (void)::write(wake_, &one, sizeof one);
    thread_.join();
    ::close(inotify_);
    ::close(wake_);
}

bool SwapOnEvent::swapped(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!swapped_ && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return swapped_;
}

bool SwapOnEvent::matches(const char* events, std::size_t length) const {
    for (std::size_t at = 0; at + sizeof(inotify_event) <= length;) {
        inotify_event event{};
        std::memcpy(&event, events + at, sizeof event);
        const char* name = events + at + sizeof event;
        // The kernel ends the name with a null byte and pads it, so it compares as a C string; len
        // counts the padding and leads to the next record.
        if (event.len > 0 && name_ == name)
            return true;
        at += sizeof event + event.len;
    }
    return false;
}

void SwapOnEvent::watch() {
    alignas(inotify_event) std::array<char, 16384> events{};
    std::array<pollfd, 2> waits{pollfd{inotify_, POLLIN, 0}, pollfd{wake_, POLLIN, 0}};
    while (::poll(waits.data(), waits.size(), -1) >= 0 && (waits[1].revents & POLLIN) == 0) {
        const ssize_t length = ::read(inotify_, events.data(), events.size());
        if (length <= 0 || !matches(events.data(), static_cast<std::size_t>(length)))
            continue;
        std::error_code error;
        std::filesystem::rename(replacement_, folder_ / name_, error);
        // A failed rename leaves the flag false, and there is no second try.
        swapped_ = !error;
        return;
    }
}

}  // namespace update_fixtures
