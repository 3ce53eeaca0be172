/*
 * Remembers, by file name, whether the last thing heard of a file in one folder was a write or a
 * close, and answers from that. Nothing runs in the background: catch_up and writer_of read the
 * waiting notifications under the mutex, and take applies them in order. Once the watch is lost,
 * lost_ stays set and the answer is cannot_tell.
 */
#include "platform/file_write_watch.hpp"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// The last three are flags, not events: they refuse a path that is no folder, do not follow a
// symbolic link, and stop events for files already unlinked from the folder.
constexpr std::uint32_t kWatched = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                   IN_MOVED_TO | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF |
                                   IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;
constexpr std::uint32_t kWatchEnded = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;
// Renames whose second half has not come yet; files moved out of the folder leave theirs behind.
constexpr std::size_t kMovesInFlight = 64;

}  // namespace

FolderWriteWatch::FolderWriteWatch(const std::filesystem::path& folder)
    : folder_(folder.lexically_normal()),
      notifications_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // "/data/in/" has no file name after its last slash; its parent_path is "/data/in", the form
    // that writer_of gets from a file's parent_path and compares with this one.
    if (!folder_.has_filename())
        folder_ = folder_.parent_path();
    lost_ = !notifications_.ok() ||
            ::inotify_add_watch(notifications_.get(), folder.c_str(), kWatched) < 0;
}

void FolderWriteWatch::catch_up() {
    const std::lock_guard<std::mutex> holding(mutex_);
    read_events();
}

WriterAnswer FolderWriteWatch::writer_of(const std::filesystem::path& path) {
    const std::lock_guard<std::mutex> holding(mutex_);
    read_events();
    const std::filesystem::path file = path.lexically_normal();
    if (lost_ || file.parent_path() != folder_)
        return WriterAnswer::cannot_tell;
    const auto found = seen_.find(file.filename().string());
    if (found == seen_.end())
        return WriterAnswer::cannot_tell;
    return found->second == Seen::writing ? WriterAnswer::held : WriterAnswer::none;
}

void FolderWriteWatch::read_events() {
    alignas(inotify_event) char buffer[16 * 1024];
    while (!lost_) {
        const ssize_t got = ::read(notifications_.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // EAGAIN means that the queue is empty, the normal way out. An end of file or another
            // error ends the watch for good.
            if (got == 0 || errno != EAGAIN)
                lose_watch();
            return;
        }
        for (ssize_t at = 0; at < got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof event;
            take(event.mask, event.cookie, event.len > 0 ? std::string(name) : std::string());
            // len counts the name with its padding: after a 16-byte header and a name padded to
            // 16, the next record starts 32 bytes on.
            at += static_cast<ssize_t>(sizeof event + event.len);
        }
    }
}

void FolderWriteWatch::take(std::uint32_t mask, std::uint32_t cookie, const std::string& name) {
    if (mask & IN_Q_OVERFLOW) {
        // What was lost may have been any file's write or close: start again from nothing.
        seen_.clear();
        moving_.clear();
        return;
    }
    if (mask & kWatchEnded) {
        lose_watch();
        return;
    }
    if (name.empty() || (mask & IN_ISDIR))
        return;
    if (mask & (IN_CREATE | IN_MODIFY)) {
        seen_[name] = Seen::writing;
    } else if (mask & IN_CLOSE_WRITE) {
        seen_[name] = Seen::closed;
    } else if (mask & IN_DELETE) {
        seen_.erase(name);
    } else if (mask & IN_MOVED_FROM) {
        // A file renamed within the folder keeps its writers, so it keeps its history.
        const auto found = seen_.find(name);
        if (found != seen_.end()) {
            // Entries whose second half never comes would pile up, so at 64 all are dropped. A
            // rename caught between its halves then loses its history and becomes cannot_tell.
            if (moving_.size() >= kMovesInFlight)
                moving_.clear();
            moving_[cookie] = found->second;
            seen_.erase(found);
        }
    } else if (mask & IN_MOVED_TO) {
        const auto moved = moving_.find(cookie);
        if (moved == moving_.end()) {
            // The arriving file has no known history, and what was known of a file it replaced no
            // longer holds for this name.
            seen_.erase(name);
        } else {
            seen_[name] = moved->second;
            moving_.erase(moved);
        }
    }
}

void FolderWriteWatch::lose_watch() {
    lost_ = true;
    seen_.clear();
    moving_.clear();
}

}  // namespace platform
