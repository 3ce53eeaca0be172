#pragma once
// The one update preference, automatic updates on or off, kept in "update-preferences.json" in the
// data folder; and the start-up of the update subsystem that reads it.
#include <filesystem>
#include <memory>
#include <string_view>

#include "json/record.hpp"
#include "platform/result.hpp"
#include "updates/update_runtime.hpp"

namespace updates {

inline constexpr std::string_view preferences_file_name = "update-preferences.json";
inline constexpr std::string_view production_identifier = "com.corvanta.assist";

struct Preferences {
    bool automatic = true;
};

// Missing: on. Damaged, unreadable, not a regular file or above 64 KiB: off.
bool load_automatic(const std::filesystem::path& data_dir);

// Writes the file, then sets the status's `automatic`; a failed write changes nothing.
::Status update_preferences(Runtime& runtime, bool automatic);

// The runtime as start-up leaves it: phase "idle", `enabled` only under the production identifier.
std::shared_ptr<Runtime> initialize(const std::filesystem::path& data_dir,
                                    std::string_view app_identifier, UpdateSettings settings);

}  // namespace updates

template <>
struct json::Record<updates::Preferences> {
    static constexpr std::string_view name = "Preferences";
    static auto fields() {
        return std::tuple{json::required("automatic", &updates::Preferences::automatic)};
    }
};
