#pragma once
// The immutable copy a job prints from: the artwork copied into "manual-spool" while the source is
// held open against writers, and used only when the source's length and modification time were the
// same before and after the copy.
#include <filesystem>
#include <string_view>

#include "platform/file_io.hpp"
#include "platform/result.hpp"

namespace app {

inline constexpr std::string_view manual_spool_folder = "manual-spool";

// Copies `source` into the new file `spool` (an existing file there is refused and left alone).
// `created` is set once the spool file exists, whatever happens after; removing it is the caller's
// business. The spool file's writes, flush and close go through `files`.
Status copy_to_spool(platform::FileSystem& files, const std::filesystem::path& source,
                     const std::filesystem::path& spool, bool& created);

}  // namespace app
