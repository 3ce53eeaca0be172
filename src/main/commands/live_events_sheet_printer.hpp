#pragma once
// The printers of live-event watching: the preset's installed printer through the print bridge,
// checked, the sheet inspected against its paper, and the print handed to the engine.
#include <filesystem>
#include <memory>

#include "live_events/watcher.hpp"
#include "native/bridge.hpp"

namespace app {

std::shared_ptr<live_events::SheetPrinter> bridge_sheet_printer(native::Bridge bridge,
                                                                std::filesystem::path data_dir);

}  // namespace app
