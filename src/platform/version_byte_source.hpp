#pragma once
// Where the version-resource reader takes an installer's bytes from. The updater reads them from
// the very buffer it verified and starts, never from a file that may have changed since. A read
// outside the bytes answers false.
#include <cstdint>
#include <span>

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

}  // namespace platform
