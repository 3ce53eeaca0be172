/*
 * Builds a command's print bridge from the context's runtime and a print engine over a CUPS
 * spooler, which gets the context's dialogs for its settings dialog.
 */
#include "main/print_bridge.hpp"

#include "main/system_settings_dialog.hpp"
#include "platform/cups_spooler.hpp"

namespace app {

native::Bridge print_bridge(const CommandContext& context) {
    std::shared_ptr<platform::Spooler> spooler =
        platform::cups_spooler(system_settings_dialog(context.dialogs));
    return native::Bridge{context.runtime, native::windows_engine(std::move(spooler))};
}

}  // namespace app
