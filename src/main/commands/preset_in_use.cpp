/*
 * Chains three checks that return early on refusal, so success means every one of the three
 * sources agreed.
 */
#include "main/commands/preset_in_use.hpp"

namespace app {

Status ensure_preset_editable(const Backend& backend, std::string_view preset_id) {
    TRY(backend.automation_controller->ensure_preset_editable(preset_id));
    TRY(backend.live_events_runtime->ensure_preset_editable(preset_id));
    return backend.assistant_runtime->ensure_preset_editable(preset_id);
}

}  // namespace app
