#pragma once
// Another process holding an exclusive flock on a file, as flock(1) would, until it is released.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace testing_support {

class FlockHolder {
  public:
    // Returns once the child holds the lock; held() says whether it got it.
    explicit FlockHolder(const std::filesystem::path& path) {
        if (::pipe(ready_) != 0 || ::pipe(release_) != 0)
            return;
        child_ = ::fork();
        if (child_ == 0) {
            const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
            char byte = descriptor >= 0 && ::flock(descriptor, LOCK_EX) == 0 ? 'y' : 'n';
            (void)!::write(ready_[1], &byte, 1);
            (void)!::read(release_[0], &byte, 1);
            ::_exit(0);
        }
        char byte = 0;
        held_ = child_ > 0 && ::read(ready_[0], &byte, 1) == 1 && byte == 'y';
    }
    ~FlockHolder() { release(); }
    FlockHolder(const FlockHolder&) = delete;
    FlockHolder& operator=(const FlockHolder&) = delete;

    bool held() const { return held_; }

    // Lets the child exit and waits for it.
    void release() {
        if (child_ > 0) {
            const char byte = 'x';
            (void)!::write(release_[1], &byte, 1);
            int status = 0;
            ::waitpid(child_, &status, 0);
            child_ = -1;
        }
        for (int* descriptor : {&ready_[0], &ready_[1], &release_[0], &release_[1]}) {
            if (*descriptor >= 0)
                ::close(*descriptor);
            *descriptor = -1;
        }
    }

  private:
    int ready_[2] = {-1, -1};
    int release_[2] = {-1, -1};
    pid_t child_ = -1;
    bool held_ = false;
};

}  // namespace testing_support
