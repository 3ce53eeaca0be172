#pragma once
// PNG previews made by the engine: the engine writes the PNG to a private temporary file below the
// root folder, which is checked, read back and always deleted again.
#include <cstddef>
#include <filesystem>
#include <string>

#include "native/bridge.hpp"
#include "native/records/artwork_preview.hpp"
#include "native/records/helper_request.hpp"
#include "platform/async_runtime.hpp"
#include "platform/result.hpp"

namespace native {

inline constexpr std::string_view previews_folder = "previews";

// Runs `operation` ("thumbnail", or "sheet-thumbnail" for the sheet cache) with the request's
// outputPath set to a new file in root/previews. Takes no lock: each call has its own file.
platform::Task<Result<ArtworkPreview>> thumbnail_mode(Bridge bridge, std::filesystem::path program,
                                                      std::filesystem::path root,
                                                      HelperRequest request, std::string operation);

}  // namespace native
