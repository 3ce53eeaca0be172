#pragma once
// open_print_settings: a saved preset's driver settings in the printer's own settings dialog. What
// the user confirms becomes a new snapshot file under a new identifier; the preset switches to it
// only once the file and its summary passed their checks and the state is written, and the former
// file goes after that. A cancelled dialog changes nothing. The back-end lock is held for as long
// as the dialog is open.
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

#include "json/record.hpp"
#include "main/commands/backend.hpp"
#include "main/commands/command.hpp"
#include "native/bridge.hpp"
#include "platform/async_runtime.hpp"
#include "state/preset.hpp"

namespace app {

struct SettingsResult {
    bool saved = false;    // false when the user cancelled
    state::Preset preset;  // as saved with its new settings, or as it was stored
};

platform::Task<Result<SettingsResult>> open_print_settings(native::Bridge bridge,
                                                           std::shared_ptr<Backend> backend,
                                                           std::string preset_id);

platform::Task<CommandReply> open_print_settings_command(CommandContext context,
                                                         Arguments arguments);

}  // namespace app

template <>
struct json::Record<app::SettingsResult> {
    static constexpr std::string_view name = "SettingsResult";
    static auto fields() {
        using S = app::SettingsResult;
        return std::tuple{required("saved", &S::saved), required("preset", &S::preset)};
    }
};
