#pragma once
// Bringing one ICC file into the profile store: the file is copied once into a private staging
// file while it is hashed, only that copy is inspected and hashed again, and it is published only
// when both hashes agree, so a file that changes under the import never reaches the store.
#include <filesystem>
#include <functional>
#include <string_view>

#include "color/profile_store.hpp"
#include "native/records/helper_response.hpp"
#include "platform/result.hpp"

namespace color {

// Inspects the staging copy, as the print engine's "inspect-profile" does.
using ProfileInspector =
    std::function<Result<native::NativeProfile>(const std::filesystem::path& staged)>;

inline constexpr const char* kStagingFolder = "requests";

// A picked path: absolute, made canonical, named after its last component.
Result<ColorProfile> import_path(const std::filesystem::path& data_dir,
                                 const std::filesystem::path& picked,
                                 const ProfileInspector& inspector);

// One canonical source, published under `file_name`; the staging file is gone afterwards.
Result<ColorProfile> import_path_with(const std::filesystem::path& data_dir,
                                      const std::filesystem::path& source,
                                      std::string_view file_name,
                                      const ProfileInspector& inspector);

}  // namespace color
