#pragma once
// Whether a running job source holds a preset, asked before a preset is changed, deleted or its
// driver settings are opened: once before the back-end lock is requested, so that a refusal never
// waits behind a print, and once again under the lock.
#include <string_view>

#include "main/commands/backend.hpp"
#include "platform/result.hpp"

namespace app {

// Asks the hot-folder automation, live events and the Assistant, in this order; the first refusal
// is the answer and the later sources are not asked. Each source holds its own lock for its check
// only, so no two of them are ever held together.
Status ensure_preset_editable(const Backend& backend, std::string_view preset_id);

}  // namespace app
