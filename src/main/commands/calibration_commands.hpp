#pragma once
// The print-size calibration commands: drafts made, set up and discarded, the ruler, the preview of
// a test sheet with its trial, and saving a measured result. Each waits for the back-end lock and
// holds it until its answer is ready; those that start or change calibration work, and saving,
// also refuse while a job source runs, before and after the wait.
#include <memory>
#include <optional>
#include <string>

#include "calibration/command_replies.hpp"
#include "calibration/ensure_idle.hpp"
#include "calibration/records.hpp"
#include "main/commands/backend.hpp"
#include "main/commands/command.hpp"
#include "native/bridge.hpp"
#include "platform/async_runtime.hpp"
#include "state/preset.hpp"

namespace app {

// What the calibration commands use of the running application.
struct CalibrationApplication {
    native::Bridge bridge;
    std::shared_ptr<const calibration::JobSources> job_sources;
};

platform::Task<Result<state::Preset>> begin_calibration(CalibrationApplication application,
                                                        std::shared_ptr<Backend> backend,
                                                        std::optional<std::string> preset_id,
                                                        std::optional<std::string> printer_id);

platform::Task<Result<calibration::DraftSettings>> open_draft_settings(
    CalibrationApplication application, std::shared_ptr<Backend> backend, std::string preset_id);

platform::Task<Result<state::Preset>> confirm_draft_driver_color(CalibrationApplication application,
                                                                 std::shared_ptr<Backend> backend,
                                                                 std::string preset_id,
                                                                 bool disabled);

platform::Task<Status> discard_calibration_draft(std::shared_ptr<Backend> backend,
                                                 std::string preset_id);

platform::Task<Result<calibration::Ruler>> write_calibration_ruler(std::shared_ptr<Backend> backend,
                                                                   std::string preset_id,
                                                                   std::string unit);

platform::Task<Result<calibration::Prepared>> prepare_calibration_test(
    native::Bridge bridge, std::shared_ptr<Backend> backend, std::string preset_id,
    std::string file_path, calibration::Adjustment adjustment,
    std::optional<std::string> expected_preset);

platform::Task<Result<state::Preset>> save_calibration(CalibrationApplication application,
                                                       std::shared_ptr<Backend> backend,
                                                       std::string job_id, std::string name,
                                                       bool accept_future_clipping,
                                                       std::optional<std::string> update_preset_id);

platform::Task<CommandReply> calibration_begin_command(CommandContext context, Arguments arguments);
platform::Task<CommandReply> calibration_settings_command(CommandContext context,
                                                          Arguments arguments);
platform::Task<CommandReply> calibration_confirm_driver_color_command(CommandContext context,
                                                                      Arguments arguments);
platform::Task<CommandReply> calibration_discard_command(CommandContext context,
                                                         Arguments arguments);
platform::Task<CommandReply> calibration_ruler_command(CommandContext context, Arguments arguments);
platform::Task<CommandReply> calibration_prepare_command(CommandContext context,
                                                         Arguments arguments);
platform::Task<CommandReply> calibration_save_command(CommandContext context, Arguments arguments);

}  // namespace app
