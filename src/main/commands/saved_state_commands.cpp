/*
 * Reads the saved state for the front end and changes which preset is selected. Each command
 * wrapper awaits the task that does the work and turns its result into a reply; that task takes
 * the back-end lock before it touches the saved state.
 */
#include "main/commands/saved_state_commands.hpp"

#include <utility>

#include "main/commands/command_reply.hpp"
#include "platform/async_lock.hpp"

namespace app {
namespace {

Status select_saved_preset(const std::filesystem::path& data_dir, const std::string& preset_id) {
    state::SavedState saved = TRY(state::load_state(data_dir));
    // Looked up only for its error: an unknown id returns here, before anything is saved.
    TRY(saved.preset(preset_id));
    saved.selected_preset_id = preset_id;
    return state::save_state(data_dir, saved);
}

}  // namespace

platform::Task<Result<state::AppState>> get_app_state(std::shared_ptr<Backend> backend) {
    auto waiting = backend->backend_lock->wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    Result<state::SavedState> saved = state::load_state(backend->data_dir);
    if (!saved)
        co_return fail(std::move(saved).error());
    co_return saved->public_view(backend->data_dir);
}

platform::Task<Status> select_preset(std::shared_ptr<Backend> backend, std::string preset_id) {
    auto waiting = backend->backend_lock->wait();
    // The guard spans both the load and the save; without it, a change saved between the two would
    // be overwritten by the older copy.
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    co_return select_saved_preset(backend->data_dir, preset_id);
}

platform::Task<CommandReply> get_app_state_command(CommandContext context, Arguments) {
    auto reading = get_app_state(std::move(context.backend));
    Result<state::AppState> view = co_await std::move(reading);
    co_return command_reply(std::move(view));
}

platform::Task<CommandReply> select_preset_command(CommandContext context, Arguments arguments) {
    auto selecting =
        select_preset(std::move(context.backend), arguments.value("presetId").get<std::string>());
    Status selected = co_await std::move(selecting);
    co_return command_reply(std::move(selected));
}

}  // namespace app
