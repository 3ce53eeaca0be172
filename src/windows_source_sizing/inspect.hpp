#pragma once
// Measuring a source file for sizing, and the entry that reports the measurement to the user.
#include <filesystem>

#include "native/records/document_info.hpp"
#include "platform/result.hpp"
#include "windows_print/artwork.hpp"

namespace windows_print::source_sizing {

// The opened artwork and its pages in millimetres, measured without a sheet. An image without a
// saved resolution is measured at 72 DPI for its proportions, and its warnings say so.
Result<OpenedArtwork> inspect(const std::filesystem::path& path);

// The source's measurement, inside its own platform runtime set-up; the artwork is released.
Result<native::DocumentInfo> source_info(const std::filesystem::path& path);

}  // namespace windows_print::source_sizing
