/*
 * Builds a print system around the context's settings dialog and pairs its engine with the
 * context's runtime.
 */
#include "main/commands/print_bridge.hpp"

#include "main/commands/system_settings_dialog.hpp"

namespace app {

native::Bridge print_bridge(const CommandContext& context) {
    PrintSystem system = context.print_system(system_settings_dialog(context.dialogs));
    return native::Bridge{context.runtime, std::move(system.engine)};
}

}  // namespace app
