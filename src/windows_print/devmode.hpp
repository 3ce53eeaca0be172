#pragma once
// Driver settings as DEVMODE bytes: the checked view and the public fields the engine reads.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/result.hpp"

namespace windows_print {

inline constexpr std::size_t devmode_public_size = 220;
inline constexpr std::size_t devmode_size_limit = std::size_t{1024} * 1024;

// Bytes that passed `dm`; the view does not own them.
class Devmode {
  public:
    std::span<const std::uint8_t> bytes() const { return bytes_; }

    std::uint16_t spec_version() const;
    std::uint16_t driver_version() const;
    std::uint16_t size() const;
    std::uint16_t driver_extra() const;
    std::uint32_t fields() const;
    std::uint16_t orientation() const;
    std::int16_t copies() const;
    std::uint16_t color() const;
    // dmFormName: 32 UTF-16 code units.
    std::vector<std::uint16_t> form_name() const;

  private:
    friend Result<Devmode> dm(std::span<const std::uint8_t> bytes);
    explicit Devmode(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::span<const std::uint8_t> bytes_;
};

// Length 220 to 1 MiB, then dmSize at least 220 and dmSize + dmDriverExtra equal to the length.
Result<Devmode> dm(std::span<const std::uint8_t> bytes);

// After the settings dialog: 100 % scale, and the DM_SCALE field bit that says so.
void set_full_scale(std::span<std::uint8_t> bytes);

}  // namespace windows_print
