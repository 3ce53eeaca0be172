#pragma once
// Files a run cut short (exit, kill) leaves behind: its frozen driver settings, and spool copies
// that no unfinished journal entry needs any more. Only the lease holder may remove them.
#include <filesystem>

#include "automation/journal.hpp"

namespace automation {

// Deletes "automation-snapshot-*" files no stored preset names, and spool files that no entry,
// or only an archived one, names. Errors leave the file where it is.
void remove_leftovers(const std::filesystem::path& data_dir, const Journal& journal);

}  // namespace automation
