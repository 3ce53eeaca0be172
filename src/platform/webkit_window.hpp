#pragma once
// The application's one window: a GTK window whose web view shows the front end from the app's own
// scheme, hands the page's command invocations to the back end, offers the page a few of the
// window's own operations and answers files of the disk that the caller lets it. Knows nothing of
// the commands, of who may call what, nor of which files those are.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace platform {

// One file answered to the web view.
struct SchemeResponse {
    std::string bytes;
    std::string media_type;
};
// Answers a request of the page for a path of the app's origin (the path as the request carries it,
// with its leading "/"); an error answers "not found".
using SchemeHandler = std::function<Result<SchemeResponse>(std::string_view path)>;

// The single answer of an invocation: a JSON value when ok, otherwise the error text. Callable from
// any thread; only the first call counts.
using InvokeReply = std::function<void(bool ok, std::string json_or_error)>;
// Called on the GUI thread with the command name and the arguments object as JSON text.
using InvokeHandler =
    std::function<void(std::string name, std::string args_json, InvokeReply reply)>;

// An invocation whose name has the form "module:operation" is a call of one of the window's own
// operations; the application's command names never hold a colon.
bool is_window_operation(std::string_view name);

struct WindowOperationCall {
    std::string operation;  // "module:operation"
    std::string args_json;
    std::string window_label;
    std::string origin;  // scheme://host of the page that called, from the view's address
};

// What the page's window operations act on; valid while the window is shown, on the GUI thread.
class WindowControl {
  public:
    virtual ~WindowControl() = default;
    virtual void set_fullscreen(bool fullscreen) = 0;
    virtual bool is_fullscreen() const = 0;
    virtual std::string title() const = 0;
};

// Called on the GUI thread; decides whether the call is allowed and answers it through `reply`.
using WindowOperationHandler =
    std::function<void(const WindowOperationCall& call, WindowControl& window, InvokeReply reply)>;

// Whether the local-file protocol may answer this file of the disk (already made canonical).
using FileScope = std::function<bool(const std::filesystem::path& file)>;

struct WindowSettings {
    std::string label;
    std::string title;
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    // Square RGBA pixels, 4 bytes a pixel; empty for no icon.
    std::vector<std::uint8_t> icon_rgba;
    int icon_size = 0;
    // The app's origin is scheme://host; the window starts at scheme://host/start_path.
    std::string scheme;
    std::string host;
    std::string start_path;
    // The local-file protocol: file_scheme://host/<percent-encoded absolute path>.
    std::string file_scheme;
    // Where the web view keeps its browsing data between runs.
    std::filesystem::path storage_dir;
    std::filesystem::path cache_dir;
    bool developer_tools = false;
    // Reads page scripts and snapshot requests from standard input, for the window's smoke test.
    bool test_control = false;
};

struct WindowCallbacks {
    SchemeHandler serve;
    InvokeHandler invoke;
    WindowOperationHandler window_operation;
    FileScope in_file_scope;
    // The user asked to close the window; runs on the GUI thread before the window goes away.
    std::function<void()> on_close_requested;
};

// Shows the window and runs the GUI main loop on the calling thread until the window is closed.
// open_display must have succeeded on this thread.
Status run_window(const WindowSettings& settings, WindowCallbacks callbacks);

}  // namespace platform
