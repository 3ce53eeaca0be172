/*
 * Checks an automation configuration before it is saved or used. `validate_config` goes from the
 * presets to the folders and ends with a write probe in each folder, returning at the first
 * failure. It works on its own copy of the configuration, which comes back with canonical folder
 * paths on success.
 */
#include "automation/config.hpp"

#include <algorithm>
#include <utility>

#include "automation/folder_check.hpp"
#include "automation/path_rules.hpp"
#include "platform/system_error.hpp"
#include "state/ids.hpp"

namespace automation {
namespace {

Status check_rotation(const AutomationConfig& config) {
    TRY(state::validate_id(config.preset_id));
    const std::vector<std::string> rotation = config.ids();
    if (rotation.empty() || rotation.size() > 3 || rotation.front() != config.preset_id)
        return fail("Choose one to three printer presets, with the primary preset first.");
    for (auto id = rotation.begin(); id != rotation.end(); ++id) {
        TRY(state::validate_id(*id));
        // Looks only at the ids before this one: for A, B, A the third step searches A, B and
        // finds the repeat.
        if (std::find(rotation.begin(), id, *id) != id)
            return fail("Each preset can appear only once.");
    }
    return {};
}

// Creates and deletes one new file in the folder, as a print copy or an archive would be made.
Status probe_writable(platform::FileSystem& files, const std::string& folder) {
    const std::filesystem::path probe =
        std::filesystem::path(folder) / ("." + state::unique_id("corvanta-check") + ".tmp");
    const platform::NewFile file = files.create_new(probe);
    if (file.error != 0) {
        return fail("The folder " + folder +
                    " must be writable: " + platform::system_error_text(file.error));
    }
    (void)files.close(file.fd);
    // A failed delete refuses the folder too, because archiving must remove files as well as
    // create them.
    if (const platform::ErrorNumber error = files.remove(probe); error != 0)
        return fail("Could not verify folder access: " + platform::system_error_text(error));
    return {};
}

}  // namespace

std::vector<std::string> AutomationConfig::ids() const {
    if (!preset_ids.empty())
        return preset_ids;
    // With no list, `preset_id` is the whole rotation, so `check_rotation` sees one id that equals
    // the primary.
    return {preset_id};
}

Result<AutomationConfig> validate_config(platform::FileSystem& files, AutomationConfig config,
                                         const std::filesystem::path& data_dir) {
    TRY(check_rotation(config));
    std::string incoming = TRY(check_folder(config.incoming_folder, data_dir));
    std::string sent = TRY(check_folder(config.sent_folder, data_dir));
    // Compared in canonical form, so a link or another spelling cannot make nested folders look
    // separate.
    if (path_within(incoming, sent) || path_within(sent, incoming)) {
        return fail(
            "Incoming and sent folders must be different and neither can be inside the other.");
    }
    // The probes come after the other checks, so a configuration refused there has written
    // nothing.
    TRY(probe_writable(files, incoming));
    TRY(probe_writable(files, sent));
    config.incoming_folder = std::move(incoming);
    config.sent_folder = std::move(sent);
    return config;
}

Result<AutomationConfig> validate_config(AutomationConfig config,
                                         const std::filesystem::path& data_dir) {
    return validate_config(platform::system_file_system(), std::move(config), data_dir);
}

}  // namespace automation
