#pragma once
// A writer that other programs' readers must notice: a child process holding a file open for
// writing, without any lock, until the object is destroyed.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace testing_support {

class PlainWriter {
  public:
    explicit PlainWriter(const std::filesystem::path& path) {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release_, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(release_[1]);
            const int fd = ::open(path.c_str(), O_WRONLY);
            const char state = fd >= 0 ? 'y' : 'n';
            (void)::write(ready[1], &state, 1);
            char ignored;
            (void)::read(release_[0], &ignored, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release_[0]);
        char state = 'n';
        const bool told = ::read(ready[0], &state, 1) == 1;
        ::close(ready[0]);
        if (!told || state != 'y')
            throw std::runtime_error("the writer could not open the file");
    }
    ~PlainWriter() {
        ::close(release_[1]);
        ::waitpid(child_, nullptr, 0);
    }

  private:
    int release_[2] = {-1, -1};
    pid_t child_ = -1;
};

}  // namespace testing_support
