#pragma once
// Another account on the machine, as a scanner, FTP or Samba account dropping files into a shared
// folder is: a user id of its own, without a passwd entry, under which a child process writes. And
// this process without the capability that lets root take a lease on anybody's file, so that the
// programs it starts meet other users' files as an ordinary user does.
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

// A user id no account of the machine has, or none when this process may not act as another user.
inline std::optional<uid_t> throwaway_user() {
    if (::geteuid() != 0)
        return std::nullopt;
    for (uid_t candidate = 47213; candidate < 47313; ++candidate)
        if (::getpwuid(candidate) == nullptr && ::getgrgid(candidate) == nullptr)
            return candidate;
    return std::nullopt;
}

// Takes CAP_LEASE out of every capability set of this process, so that neither it nor what it
// starts gets the capability back; "" on success, else why not.
inline std::string drop_lease_capability() {
    if (::prctl(PR_CAPBSET_DROP, CAP_LEASE, 0, 0, 0) != 0 && errno != EINVAL)
        return std::string("cannot drop CAP_LEASE from the bounding set: ") + std::strerror(errno);
    (void)::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_LOWER, CAP_LEASE, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return std::string("capget: ") + std::strerror(errno);
    const unsigned bit = 1u << (CAP_LEASE % 32);
    auto& word = data[CAP_LEASE / 32];
    word.effective &= ~bit;
    word.permitted &= ~bit;
    word.inheritable &= ~bit;
    if (::syscall(SYS_capset, &header, data) != 0)
        return std::string("capset: ") + std::strerror(errno);
    return "";
}

// Whether a read lease on a file of `other` is refused to this process, as it is to an ordinary
// user; `folder` is where the probe file goes.
inline bool lease_refused_on_files_of(uid_t other, const std::filesystem::path& folder) {
    const std::filesystem::path probe = folder / ".lease-probe";
    const int fd = ::open(probe.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool owned_by_other = ::fchown(fd, other, other) == 0;
    const bool refused = ::fcntl(fd, F_SETLEASE, F_RDLCK) != 0 && errno == EACCES;
    (void)::fcntl(fd, F_SETLEASE, F_UNLCK);
    ::close(fd);
    std::filesystem::remove(probe);
    return owned_by_other && refused;
}

// A child process running as `user` that writes a file of `folder` piece by piece: it opens the
// file (creating it when `create`), writes the first piece, then waits for release() before each
// further piece, and closes the file after the last one. The folder is reached through a descriptor
// opened here, so the folders above it need not be open to that user.
class OtherUserWriter {
  public:
    OtherUserWriter(uid_t user, const std::filesystem::path& folder, const std::string& name,
                    bool create, std::vector<std::string> pieces)
        : pieces_(std::move(pieces)) {
        const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (directory < 0 || ::pipe2(report_, O_CLOEXEC) != 0 || ::pipe2(release_, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot prepare the other user's writer");
        child_ = ::fork();
        if (child_ == 0)
            run_child(user, directory, name, create);
        ::close(directory);
        ::close(report_[1]);
        ::close(release_[0]);
        if (next_report() != 'w')
            throw std::runtime_error("the other user could not write " + name);
    }
    ~OtherUserWriter() {
        ::close(release_[1]);
        ::close(report_[0]);
        if (child_ > 0)
            ::waitpid(child_, nullptr, 0);
    }
    OtherUserWriter(const OtherUserWriter&) = delete;
    OtherUserWriter& operator=(const OtherUserWriter&) = delete;

    // Lets the writer write its next piece; true once that is written.
    bool release() {
        const char go = 'g';
        return ::write(release_[1], &go, 1) == 1 && next_report() == 'w';
    }
    // Waits until the writer has closed the file; true when it did.
    bool wait_closed() { return next_report() == 'c'; }

  private:
    char next_report() {
        char report = 'x';
        return ::read(report_[0], &report, 1) == 1 ? report : 'x';
    }

    // Only system calls from here on: the test process may have other threads. The child keeps
    // no other descriptor of the test (a host's input among them), so that nothing waits for it.
    [[noreturn]] void run_child(uid_t user, int directory, const std::string& name, bool create) {
        const int kept[] = {::fcntl(directory, F_DUPFD, 100), ::fcntl(report_[1], F_DUPFD, 100),
                            ::fcntl(release_[0], F_DUPFD, 100)};
        constexpr int folder_fd = 3, report_fd = 4, release_fd = 5;
        if (::dup2(kept[0], folder_fd) < 0 || ::dup2(kept[1], report_fd) < 0 ||
            ::dup2(kept[2], release_fd) < 0 || ::syscall(SYS_close_range, 6, ~0U, 0) != 0)
            ::_exit(1);
        auto tell = [](char report) { (void)::write(report_fd, &report, 1); };
        const gid_t group = user;
        if (::syscall(SYS_setgroups, 0, nullptr) != 0 ||
            ::syscall(SYS_setresgid, group, group, group) != 0 ||
            ::syscall(SYS_setresuid, user, user, user) != 0) {
            tell('x');
            ::_exit(1);
        }
        const int flags = O_WRONLY | O_APPEND | (create ? O_CREAT | O_EXCL : 0);
        const int fd = ::openat(folder_fd, name.c_str(), flags, 0644);
        for (std::size_t i = 0; fd >= 0 && i < pieces_.size(); ++i) {
            char go = 'x';
            if (i > 0 && ::read(release_fd, &go, 1) != 1)
                ::_exit(1);
            const std::string& piece = pieces_[i];
            if (::write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size()))
                break;
            tell('w');
        }
        ::close(fd);
        tell(fd >= 0 ? 'c' : 'x');
        ::_exit(0);
    }

    std::vector<std::string> pieces_;
    int report_[2] = {-1, -1};
    int release_[2] = {-1, -1};
    pid_t child_ = -1;
};

}  // namespace testing_support
