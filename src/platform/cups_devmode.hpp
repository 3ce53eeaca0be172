#pragma once
// The CUPS options of DEVMODE-shaped driver settings (devmode_layout.hpp).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/devmode_layout.hpp"
#include "platform/result.hpp"
#include "platform/settings_dialog.hpp"

namespace platform {

// What one DEVMODE of this layer says.
struct DriverSettings {
    std::uint16_t driver_version = 0;
    bool color_choice = false;  // the queue offers print-color-mode: dmColor is meaningful
    CupsOptions options;
};

// The DEVMODE bytes: orientation-requested and copies go to dmOrientation and dmCopies, media names
// its form, print-color-mode sets dmColor; media, print-color-mode, print-quality and sides are
// kept in the private part. Fails when an option is not one of these or the options do not fit.
Result<std::vector<std::uint8_t>> encode_devmode(const DriverSettings& settings);

// The options of DEVMODE bytes made by encode_devmode, with orientation-requested and copies read
// back from the public fields (which the engine may have changed). Fails for any other bytes.
Result<CupsOptions> decode_devmode(std::span<const std::uint8_t> bytes);

}  // namespace platform
