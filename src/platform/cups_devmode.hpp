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

// Whether orientation-requested lays the page across the long edge (landscape 4, reverse
// landscape 5), and whether it turns the sheet half round besides (5, reverse portrait 6).
bool landscape_orientation(const CupsOptions& options);
bool reverse_orientation(const CupsOptions& options);

// The DEVMODE bytes: orientation-requested and copies go to dmOrientation and dmCopies, media names
// its form, print-color-mode sets dmColor; media, print-color-mode, print-quality and sides are
// kept in the private part, and so is orientation-requested when it is reverse landscape (5) or
// reverse portrait (6). Fails when an option is not one of these or the options do not fit.
Result<std::vector<std::uint8_t>> encode_devmode(const DriverSettings& settings);

// The options of DEVMODE bytes made by encode_devmode, with orientation-requested and copies read
// back from the public fields (which the engine may have changed); a kept reverse orientation
// stands while dmOrientation still says the same side. Fails for any other bytes.
Result<CupsOptions> decode_devmode(std::span<const std::uint8_t> bytes);

}  // namespace platform
