#include "main/assistant_commands.hpp"

#include "assistant/assistant_runtime.hpp"
#include "main/app_config.hpp"

namespace app {

namespace {

CommandReply reply_of(Result<json::Tree> answer) {
    if (!answer)
        return fail(std::move(answer).error());
    return *answer;
}

}  // namespace

CommandReply assistant_status_command(const CommandContext& context, const Arguments&) {
    return reply_of(assistant::assistant_status(*context.backend->assistant_runtime));
}

CommandReply assistant_start_command(const CommandContext& context, const Arguments& arguments) {
    const assistant::AppHandle handle{.data_dir = context.backend->data_dir,
                                      .backend_lock = context.backend->backend_lock,
                                      .runtime = context.runtime,
                                      .version = build_config().version};
    const assistant::StartRequest request{
        .port = arguments.value("port").get<std::uint16_t>(),
        .allow_lan = arguments.value("allowLan").get<bool>(),
        .preset_ids = arguments.value("presetIds").get<std::vector<std::string>>(),
        .accept_margin_clipping = arguments.optional<bool>("acceptMarginClipping")};
    return reply_of(
        assistant::assistant_start(handle, *context.backend->assistant_runtime, request));
}

CommandReply assistant_stop_command(const CommandContext& context, const Arguments&) {
    auto stopped = assistant::assistant_stop(*context.backend->assistant_runtime);
    if (!stopped)
        return fail(std::move(stopped).error());
    return nlohmann::json(nullptr);
}

}  // namespace app
