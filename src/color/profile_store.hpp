#pragma once
// The managed ICC profile store: "color-profiles/<id>.icc" with its "<id>.json" metadata, where the
// id is the content's SHA-256. A profile is trusted only after it has been hashed and checked
// again.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "native/records/helper_response.hpp"
#include "platform/result.hpp"

namespace color {

struct ColorProfile {
    std::string id;
    std::string name;
    std::string color_space;
    std::string device_class;
    std::string file_name;
    bool usable_for_printing = true;
    std::optional<std::string> incompatibility_reason;
};

struct VerifiedProfile {
    ColorProfile profile;
    std::filesystem::path path;
};

inline constexpr const char* kProfileFolder = "color-profiles";

Result<std::filesystem::path> profile_path(const std::filesystem::path& data_dir,
                                           std::string_view id);
Result<std::filesystem::path> metadata_path(const std::filesystem::path& data_dir,
                                            std::string_view id);

// Checks the ICC header and hashes the file in one pass, copying it to a new destination file when
// given.
Result<std::string> hash_and_copy_profile(
    const std::filesystem::path& source,
    const std::optional<std::filesystem::path>& destination = std::nullopt);

Status validate_metadata(const ColorProfile& profile, std::string_view id);

Result<VerifiedProfile> verified_profile(const std::filesystem::path& data_dir,
                                         std::string_view id);

// Moves a staged copy (on the store's volume) into the store, writes its metadata and answers the
// record as read back from disk.
Result<ColorProfile> publish_staged_profile(const std::filesystem::path& data_dir,
                                            const std::filesystem::path& staged,
                                            std::string_view id,
                                            const native::NativeProfile& inspection,
                                            std::string_view file_name);

// Every verified profile of the store, in display order; damaged entries are left out silently.
Result<std::vector<ColorProfile>> list_profiles(const std::filesystem::path& data_dir);

// By lower-cased name (full Unicode mapping, compared as UTF-8 bytes), then by id; stable.
void sort_profiles(std::vector<ColorProfile>& profiles);

}  // namespace color

template <>
struct json::Record<color::ColorProfile> {
    static constexpr std::string_view name = "ColorProfile";
    static auto fields() {
        using P = color::ColorProfile;
        return std::tuple{json::required("id", &P::id),
                          json::required("name", &P::name),
                          json::required("colorSpace", &P::color_space),
                          json::required("deviceClass", &P::device_class),
                          json::required("fileName", &P::file_name),
                          json::defaulted("usableForPrinting", &P::usable_for_printing, true),
                          json::optional("incompatibilityReason", &P::incompatibility_reason)};
    }
};
