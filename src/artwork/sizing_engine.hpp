#pragma once
// What the sizing commands reach the print engine through: the bridge for the installed printers
// and the spooler whose paper the engine reads for a preset.
#include <memory>

#include "main/commands/print_system.hpp"
#include "native/bridge.hpp"
#include "platform/async_runtime.hpp"
#include "platform/spooler.hpp"

namespace artwork {

struct SizingEngine {
    native::Bridge bridge;
    std::shared_ptr<platform::Spooler> spooler;
};

// Over this print system. Sizing opens no settings dialog, so the spooler has none.
SizingEngine sizing_engine(std::shared_ptr<platform::AsyncRuntime> runtime,
                           const app::PrintSystemFactory& print_system);

}  // namespace artwork
