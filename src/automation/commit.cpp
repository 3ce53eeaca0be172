/*
 * Saves the journal and only then hands it to the controller; a failed save returns early, so the
 * controller keeps showing what it had.
 */
#include "automation/commit.hpp"

namespace automation {

::Status commit(platform::FileSystem& files, const std::filesystem::path& data_dir,
                const Journal& journal, Controller& controller) {
    TRY(journal.save(files, data_dir));
    controller.publish(journal);
    return {};
}

::Status commit(const std::filesystem::path& data_dir, const Journal& journal,
                Controller& controller) {
    return commit(platform::system_file_system(), data_dir, journal, controller);
}

}  // namespace automation
