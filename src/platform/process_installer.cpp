#include "platform/process_installer.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/file_read.hpp"
#include "platform/system_error.hpp"

extern char** environ;

namespace platform {

namespace {

Status write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return fail(last_system_error_text());
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return {};
}

Result<std::filesystem::path> write_installer(std::string_view bytes,
                                              const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / "installer.exe";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
    if (fd < 0)
        return fail(last_system_error_text());
    Status written = write_all(fd, bytes);
    // Closed before the start: a file still open for writing cannot be executed (ETXTBSY).
    if (::close(fd) != 0 && written)
        written = fail(last_system_error_text());
    if (!written)
        return fail(std::move(written).error());
    return file;
}

std::filesystem::path temporary_root() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? std::filesystem::path(folder) : std::filesystem::path("/tmp");
}

Status spawn_detached(const std::vector<std::string>& argv_text) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv;
    argv.reserve(argv_text.size() + 1);
    for (const std::string& argument : argv_text)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn, not a path search or a shell: an installer that cannot be executed fails.
    const int error = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return fail(system_error_text(error));
    return {};
}

}  // namespace

std::vector<std::string> installer_arguments(const InstallerLaunch& launch,
                                             const std::vector<std::string>& own) {
    std::vector<std::string> arguments{"--mode=" + launch.install_mode, "--update"};
    if (launch.restart) {
        arguments.emplace_back("--restart");
        arguments.emplace_back("--");
        arguments.insert(arguments.end(), own.begin(), own.end());
    }
    return arguments;
}

std::vector<std::string> own_arguments() {
    const FileContent line = read_file_head("/proc/self/cmdline", 1 << 20);
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < line.bytes.size()) {
        const std::size_t end = std::min(line.bytes.find('\0', start), line.bytes.size());
        arguments.push_back(line.bytes.substr(start, end - start));
        start = end + 1;
    }
    if (!arguments.empty())
        arguments.erase(arguments.begin());
    return arguments;
}

Status launch_installer(std::string_view bytes, const InstallerLaunch& launch) {
    std::string pattern = (temporary_root() / "corvanta-update-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return fail(last_system_error_text());
    const std::filesystem::path folder(pattern);
    std::vector<std::string> argv;
    Status started = [&]() -> Status {
        const std::filesystem::path installer = TRY(write_installer(bytes, folder));
        if (launch.runner)
            argv.push_back(launch.runner->string());
        argv.push_back(installer.string());
        for (std::string& argument : installer_arguments(launch, own_arguments()))
            argv.push_back(std::move(argument));
        return spawn_detached(argv);
    }();
    if (!started) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    return started;
}

void exit_after_install() {
    std::fflush(nullptr);
    ::_exit(0);
}

}  // namespace platform
