#pragma once
// Where the version-resource reader takes an installer's bytes from: a file read in place (pread)
// or, for the fuzzer and tests, bytes in memory. A read outside the bytes answers false.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "platform/file_descriptor.hpp"

namespace platform {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Fills `out` with the bytes from `offset`; false when they are not all there.
    virtual bool read(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
};

class BufferByteSource final : public ByteSource {
  public:
    explicit BufferByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) const override;

  private:
    std::span<const std::uint8_t> bytes_;
};

class FileByteSource final : public ByteSource {
  public:
    // A regular file opened without blocking; none for anything else or a failed open.
    static std::optional<FileByteSource> open(const std::filesystem::path& path);
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) const override;

  private:
    FileByteSource(UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
    UniqueFd fd_;
    std::uint64_t size_;
};

}  // namespace platform
