#include "calibration/digest.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/crypto_sha256.hpp"
#include "platform/system_error.hpp"

namespace calibration {
namespace {

constexpr size_t piece_bytes = 65536;

class OpenFile {
  public:
    explicit OpenFile(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int fd() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

Result<std::string> digest(const std::filesystem::path& path) {
    const OpenFile file(path);
    if (file.fd() < 0)
        return fail(platform::last_system_error_text());
    platform::Sha256 hasher;
    std::vector<std::uint8_t> piece(piece_bytes);
    while (true) {
        const ssize_t count = ::read(file.fd(), piece.data(), piece.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return fail(platform::last_system_error_text());
        if (count == 0)
            break;
        hasher.update(std::span<const std::uint8_t>(piece.data(), static_cast<size_t>(count)));
    }
    return hasher.finish_hex();
}

}  // namespace calibration
