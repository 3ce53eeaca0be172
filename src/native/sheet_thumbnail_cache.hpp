#pragma once
// Previews of downloaded event sheets, kept on disk by content: root/sheet-thumbnails-v1/<SHA-256
// of the sheet's bytes>.json holds one ArtworkPreview, so a sheet is rendered once however often
// it is downloaded or renamed. A cache file once written is never changed or removed here.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "native/bridge.hpp"
#include "native/records/artwork_preview.hpp"
#include "platform/async_runtime.hpp"
#include "platform/result.hpp"

namespace native {

inline constexpr std::string_view sheet_thumbnails_folder = "sheet-thumbnails-v1";
inline constexpr std::uint64_t max_cached_preview_bytes = std::uint64_t{40} << 20;

// One sheet preview at a time in the whole process: the lookup, and on a miss the rendering and
// the cache write, run under one process-wide lock, so two calls for one sheet render it once.
platform::Task<Result<ArtworkPreview>> cached_sheet_thumbnail(Bridge bridge,
                                                              std::filesystem::path program,
                                                              std::filesystem::path root,
                                                              std::filesystem::path sheet);

}  // namespace native
