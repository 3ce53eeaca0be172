#include "main/window_app.hpp"

#include <cstdlib>
#include <utility>

#include "main/window_operations.hpp"

namespace app {
namespace {

// Browsing caches are not data the user keeps: they go to the cache home, like other programs'.
std::filesystem::path cache_folder(const AppContext& context,
                                   const std::filesystem::path& data_folder) {
    const char* cache_home = std::getenv("XDG_CACHE_HOME");
    if (cache_home != nullptr && std::filesystem::path(cache_home).is_absolute()) {
        return std::filesystem::path(cache_home) / context.config.identifier / "webview";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && std::filesystem::path(home).is_absolute()) {
        return std::filesystem::path(home) / ".cache" / context.config.identifier / "webview";
    }
    return data_folder / "webview-cache";
}

platform::WindowSettings window_settings(const WindowRun& run) {
    const AppContext& context = run.context;
    const WindowConfig& window = context.config.window;
    return {.label = window.label,
            .title = window.title,
            .width = window.width,
            .height = window.height,
            .min_width = window.min_width,
            .min_height = window.min_height,
            .icon_rgba = context.window_icon,
            .icon_size = window_icon_size,
            .scheme = std::string(app_scheme),
            .host = std::string(app_host),
            .start_path = window.content,
            .file_scheme = std::string(file_scheme),
            .storage_dir = run.data_folder / "webview",
            .cache_dir = cache_folder(context, run.data_folder),
            .developer_tools = context.config.developer_tools,
            .test_control = run.test_control};
}

}  // namespace

Status run_main_window(WindowRun run) {
    const platform::WindowSettings settings = window_settings(run);
    const AssetTable assets = run.context.assets;
    platform::WindowCallbacks callbacks{
        .serve = [assets](std::string_view path) -> Result<platform::SchemeResponse> {
            auto answer = TRY(answer_asset_request(assets, path));
            return platform::SchemeResponse{std::move(answer.bytes), std::move(answer.media_type)};
        },
        .invoke = std::move(run.invoke),
        .window_operation =
            [&access = run.context.access](const platform::WindowOperationCall& call,
                                           platform::WindowControl& window,
                                           platform::InvokeReply reply) {
                answer_window_operation(access, call, window, reply);
            },
        .in_file_scope =
            [&config = run.context.config,
             data_folder = run.data_folder](const std::filesystem::path& file) {
                return in_file_scope(config, data_folder, file);
            },
        .on_close_requested = std::move(run.on_close_requested)};
    return platform::run_window(settings, std::move(callbacks));
}

}  // namespace app
