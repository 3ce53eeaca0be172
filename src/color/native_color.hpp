#pragma once
#include <filesystem>

#include "color/records/color_management.hpp"
#include "platform/result.hpp"
#include "state/preset.hpp"

namespace color {

// The colour record of a print request for a preset. Strict: every problem is an error. Not strict:
// problems after the identifier check fall back to the driver-managed default record.
Result<NativeColorManagement> native_color(const std::filesystem::path& data_dir,
                                           const state::Preset& preset, bool strict);

}  // namespace color
