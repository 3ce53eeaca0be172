#pragma once
// The engine request of a stored preset for its installed printer.
#include <filesystem>
#include <optional>

#include "native/records/helper_request.hpp"
#include "native/records/printer.hpp"
#include "platform/result.hpp"
#include "state/preset.hpp"

namespace app {

// Strict: for output that must use the preset's saved driver settings and a colour setup that
// passes every check. Not strict (showing or adjusting settings): without a saved ticket the
// request points at a ticket path where no file is expected, and a colour setup that does not
// pass falls back to the printer's colour handling. outputPath and copies are left for the caller.
Result<native::HelperRequest> request_for(const std::filesystem::path& data_dir,
                                          const state::StoredPreset& stored,
                                          const native::Printer& printer,
                                          const std::optional<std::filesystem::path>& artwork,
                                          bool strict);

}  // namespace app
