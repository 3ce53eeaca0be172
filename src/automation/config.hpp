#pragma once
// A hot-folder configuration: the presets in rotation order, the watched folder, the folder that
// receives archived copies, and whether files already there at the start are printed.
#include <filesystem>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "platform/file_io.hpp"
#include "platform/result.hpp"

namespace automation {

struct AutomationConfig {
    std::string preset_id;
    std::vector<std::string> preset_ids;  // primary first; empty means `preset_id` alone
    std::string incoming_folder;
    std::string sent_folder;
    bool include_existing = false;

    std::vector<std::string> ids() const;
};

// The checks every start and save passes, in order. The answer differs only in the two folders,
// which become canonical. One probe file is created and deleted in each folder.
Result<AutomationConfig> validate_config(AutomationConfig config,
                                         const std::filesystem::path& data_dir);
// The same with the probes written through the given file calls.
Result<AutomationConfig> validate_config(platform::FileSystem& files, AutomationConfig config,
                                         const std::filesystem::path& data_dir);

}  // namespace automation

template <>
struct json::Record<automation::AutomationConfig> {
    static constexpr std::string_view name = "AutomationConfig";
    static auto fields() {
        using C = automation::AutomationConfig;
        return std::tuple{json::required("presetId", &C::preset_id),
                          json::defaulted("presetIds", &C::preset_ids),
                          json::required("incomingFolder", &C::incoming_folder),
                          json::required("sentFolder", &C::sent_folder),
                          json::required("includeExisting", &C::include_existing)};
    }
};
