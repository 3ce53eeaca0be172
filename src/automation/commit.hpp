#pragma once
// Every status change of the journal: saved first, then published to the controller, so that the
// front end never shows a state the file does not hold.
#include <filesystem>

#include "automation/controller.hpp"
#include "automation/journal.hpp"
#include "platform/file_io.hpp"
#include "platform/result.hpp"

namespace automation {

::Status commit(const std::filesystem::path& data_dir, const Journal& journal,
                Controller& controller);
// The same through the given file calls, for tests that make a step fail.
::Status commit(platform::FileSystem& files, const std::filesystem::path& data_dir,
                const Journal& journal, Controller& controller);

}  // namespace automation
