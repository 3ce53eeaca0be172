#pragma once
// An open file descriptor, closed when its owner goes, and reading one to a limit or in blocks.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>

namespace platform {

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

struct BytesRead {
    std::string bytes;        // at most the limit; after a failed read, what came before it
    bool past_limit = false;  // the descriptor held more than the limit
    int error_number = 0;     // errno of the failed read; 0 at the end of file or the limit
};

// Reads from the descriptor's position to its end or to `limit` bytes, retrying interrupted reads.
// Telling a longer file apart takes one byte past the limit, so what follows is not for reading on.
BytesRead read_up_to(const UniqueFd& fd, std::size_t limit);

// Hands each block read from the descriptor's position to its end to `consume`, which answers 0
// to go on or an errno value that stops the reading; interrupted reads are retried. Answers the
// errno of a failed read or what `consume` answered; 0 at the end of file.
int read_blocks(const UniqueFd& fd,
                const std::function<int(std::span<const std::uint8_t>)>& consume);

}  // namespace platform
