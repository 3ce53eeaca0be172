/*
 * Builds the application window around a web view and runs the GTK main loop until the window is
 * destroyed. `run_window` puts the shared state in one `Window` on its stack and hands its address
 * to the signal handlers, the scheme handlers and the invocation router. Page content comes from
 * the `serve` callback through the app's own scheme, calls from the page are split between window
 * operations and back-end commands, and navigation away from the app is stopped or passed to the
 * desktop's handler. Setup order matters: the bridge needs the view, and the scripts must be
 * installed before the first page loads.
 */
#include "platform/webkit_window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <string_view>
#include <utility>

#include "platform/gtk_handles.hpp"
#include "platform/gtk_window_drops.hpp"
#include "platform/webkit_bridge.hpp"
#include "platform/webkit_file_scheme.hpp"
#include "platform/webkit_test_control.hpp"

namespace platform {
namespace {

// The window operations act on the GTK window; its full-screen state is what the window manager
// last reported.
class GtkWindowControl final : public WindowControl {
  public:
    // Must come before the other operations, as `window_` is null until then. The signal keeps
    // `this`, so the object may not move afterwards.
    void attach(GtkWindow* window) {
        window_ = window;
        g_signal_connect(window, "window-state-event", G_CALLBACK(on_state), this);
    }
    // Only asks the window manager. `is_fullscreen` keeps its old answer until the state event
    // arrives, and does not change if the request is ignored.
    void set_fullscreen(bool fullscreen) override {
        if (fullscreen) {
            gtk_window_fullscreen(window_);
        } else {
            gtk_window_unfullscreen(window_);
        }
    }
    bool is_fullscreen() const override { return fullscreen_; }
    std::string title() const override {
        const char* title = gtk_window_get_title(window_);
        return title != nullptr ? title : "";
    }

  private:
    static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
        static_cast<GtkWindowControl*>(data)->fullscreen_ =
            (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
        // FALSE lets other handlers see the event too.
        return FALSE;
    }

    GtkWindow* window_ = nullptr;
    bool fullscreen_ = false;
};

// Handlers hold pointers to this object and to its `bridge`, `files` and `control` members, so it
// must neither move nor be copied while the loop runs. `settings` is only a reference, so the
// caller's object must last as long.
struct Window {
    const WindowSettings& settings;
    WindowCallbacks callbacks;
    std::string origin;
    webkit_bridge::Bridge bridge;
    webkit_file_scheme::FileScheme files;
    GtkWindowControl control;
};

// scheme://host[:port] of an address, or the whole address when it has no such part.
std::string origin_of(std::string_view uri) {
    const std::size_t authority = uri.find("://");
    if (authority == std::string_view::npos)
        return std::string(uri);
    return std::string(uri.substr(0, uri.find('/', authority + 3)));
}

// Window operations go to their handler with the page's origin; everything else is a command.
InvokeHandler route_invocations(Window& window, WebKitWebView* view) {
    // Captures the window by reference and the view by pointer, so the handler is usable only
    // while `run_window` is active.
    return [&window, view](std::string name, std::string args_json, InvokeReply reply) {
        if (!is_window_operation(name)) {
            window.callbacks.invoke(std::move(name), std::move(args_json), std::move(reply));
            return;
        }
        // Read at the time of each call, so the origin is that of the page shown then and not the
        // one the window started with.
        const char* uri = webkit_web_view_get_uri(view);
        const WindowOperationCall call{.operation = std::move(name),
                                       .args_json = std::move(args_json),
                                       .window_label = window.settings.label,
                                       .origin = origin_of(uri != nullptr ? uri : "")};
        window.callbacks.window_operation(call, window.control, std::move(reply));
    };
}

// The slash is part of the match, so an address with a longer host that merely begins with the
// origin is not taken for the app's.
bool is_app_address(const Window& window, std::string_view uri) {
    return uri.starts_with(window.origin + "/");
}

// Only addresses a browser is for leave the app, and only on the user's own click: a frame that
// loads something else by itself must not start programs.
bool opens_in_browser(std::string_view uri) {
    constexpr std::array schemes = {"https:", "http:", "mailto:"};
    for (std::string_view scheme : schemes) {
        if (uri.size() > scheme.size() &&
            g_ascii_strncasecmp(uri.data(), scheme.data(), scheme.size()) == 0) {
            return true;
        }
    }
    return false;
}

// Decides where navigations may go. Returning TRUE means the decision has been made here, by use
// or ignore; FALSE leaves it to WebKit.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
    // Response decisions are not navigation decisions, so the cast below would not hold for them.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    const auto& window = *static_cast<Window*>(data);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* raw_uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string_view uri = raw_uri != nullptr ? raw_uri : "";
    // Only a navigation in an existing frame is let through. A request for a new window falls
    // through and is ignored, even for an app address.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_app_address(window, uri)) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // Ignored first in every remaining case, so the view keeps its page whether or not another
    // program is started.
    webkit_policy_decision_ignore(decision);
    if (webkit_navigation_action_is_user_gesture(action) && opens_in_browser(uri)) {
        GError* raw_error = nullptr;
        // `raw_uri` cannot be null here, as a null address became an empty view, which
        // `opens_in_browser` rejects.
        g_app_info_launch_default_for_uri(raw_uri, nullptr, &raw_error);
        gtk::ErrorHandle error(raw_error);  // nowhere to show it; the page stays as it is
    }
    return TRUE;
}

// Completes the request with an error; callers must not answer it again.
void finish_not_found(WebKitURISchemeRequest* request, const std::string& text) {
    gtk::ErrorHandle error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

// The scheme only answers the app's own host.
bool for_app_host(const Window& window, WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (uri == nullptr)
        return false;
    const std::string_view text(uri);
    return text == window.origin || text.starts_with(window.origin + "/") ||
           text.starts_with(window.origin + "?") || text.starts_with(window.origin + "#");
}

// Each path finishes the request exactly once, with an error or with the served bytes.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto& window = *static_cast<Window*>(data);
    if (!for_app_host(window, request)) {
        finish_not_found(request, "Not an address of this application.");
        return;
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto answer = window.callbacks.serve(path != nullptr ? path : "");
    if (!answer) {
        finish_not_found(request, answer.error());
        return;
    }
    // Moved to the heap because the engine may read the stream after this function has returned.
    // The `GBytes` wraps the string without copying it and deletes it with its last reference.
    auto* body = new std::string(std::move(answer->bytes));
    gtk::Bytes bytes(g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer text) { delete static_cast<std::string*>(text); },
        body));
    gtk::Object<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    // `body` is still valid for the size, since the local `bytes` handle holds a reference until
    // the function ends.
    gtk::Object<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body->size())));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_response_set_content_type(response.get(), answer->media_type.c_str());
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// The callback is told of the close but cannot stop it: FALSE lets GTK go on to destroy the
// window, and the `destroy` signal then ends the main loop.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto& window = *static_cast<Window*>(data);
    if (window.callbacks.on_close_requested)
        window.callbacks.on_close_requested();
    return FALSE;
}

void set_icon(GtkWindow* window, const WindowSettings& settings) {
    const auto size = static_cast<std::size_t>(settings.icon_size);
    // The data must be exactly four bytes per pixel: an icon of size 32 needs 32 * 32 * 4 = 4096.
    // Zero, negative or mismatched sizes leave the window without this icon. The sign is tested
    // first, because a negative size makes `size` a huge number.
    if (settings.icon_size <= 0 || settings.icon_rgba.size() != size * size * 4)
        return;
    // Copies the pixels, so the icon does not depend on how long `settings` lives.
    gtk::Bytes bytes(g_bytes_new(settings.icon_rgba.data(), settings.icon_rgba.size()));
    // Eight bits per channel with alpha, in rows of `icon_size * 4` bytes without padding.
    gtk::Object<GdkPixbuf> icon(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                          settings.icon_size, settings.icon_size,
                                                          settings.icon_size * 4));
    gtk_window_set_icon(window, icon.get());
}

GtkWidget* make_window(Window& window) {
    const WindowSettings& settings = window.settings;
    GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* gtk_window = GTK_WINDOW(widget);
    // The title is there before the page has loaded.
    gtk_window_set_title(gtk_window, settings.title.c_str());
    gtk_window_set_default_size(gtk_window, settings.width, settings.height);
    // Only the minimum size is filled in, and the mask names just that, so the zeros in the other
    // fields are not applied.
    GdkGeometry hints{};
    hints.min_width = settings.min_width;
    hints.min_height = settings.min_height;
    gtk_window_set_geometry_hints(gtk_window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    set_icon(gtk_window, settings);
    g_signal_connect(widget, "delete-event", G_CALLBACK(on_delete), &window);
    // Ends `gtk_main`, which is what lets `run_window` return.
    g_signal_connect(widget, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    return widget;
}

// Both schemes are registered before a view uses the context, so the first load already finds its
// handler.
gtk::Object<WebKitWebContext> make_context(Window& window) {
    const WindowSettings& settings = window.settings;
    gtk::Object<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
        "base-data-directory", settings.storage_dir.c_str(), "base-cache-directory",
        settings.cache_dir.c_str(), nullptr));
    gtk::Object<WebKitWebContext> context(
        webkit_web_context_new_with_website_data_manager(data.get()));
    // Must be set before the context starts its first web process.
    webkit_web_context_set_sandbox_enabled(context.get(), TRUE);
    webkit_web_context_register_uri_scheme(context.get(), settings.scheme.c_str(),
                                           on_scheme_request, &window, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(
        webkit_web_context_get_security_manager(context.get()), settings.scheme.c_str());
    webkit_file_scheme::install(context.get(), window.files);
    return context;
}

}  // namespace

// The colon alone decides: `a:b` is a window operation, `ab` a command. A command name with a
// colon would never reach `callbacks.invoke`.
bool is_window_operation(std::string_view name) {
    return name.find(':') != std::string_view::npos;
}

Status run_window(const WindowSettings& settings, WindowCallbacks callbacks) {
    const std::string origin = settings.scheme + "://" + settings.host;
    // Copied before `callbacks` is moved into the `Window`; the initializers run in member order,
    // so reading it at `.in_scope` would read a moved-from object.
    FileScope in_file_scope = callbacks.in_file_scope;
    // Declared before the context and the content manager, and so destroyed after them, as their
    // handlers point into it.
    Window window{.settings = settings,
                  .callbacks = std::move(callbacks),
                  .origin = origin,
                  .bridge = {},
                  .files = {.scheme = settings.file_scheme,
                            .host = settings.host,
                            .page_origin = origin,
                            .in_scope = std::move(in_file_scope)},
                  .control = {}};
    gtk::Object<WebKitWebContext> context = make_context(window);
    // One content manager per view, so the command handler knows which view a message came from.
    gtk::Object<WebKitUserContentManager> content(webkit_user_content_manager_new());
    // The context and the content manager can only be given at construction, hence `g_object_new`.
    GtkWidget* view_widget =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(),
                                "user-content-manager", content.get(), nullptr));
    WebKitWebView* view = WEBKIT_WEB_VIEW(view_widget);
    WebKitSettings* view_settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(view_settings, settings.developer_tools);
    webkit_settings_set_javascript_can_open_windows_automatically(view_settings, FALSE);

    // Filled in only now because it needs the view. The bridge origin has no trailing slash, as
    // its checks and patterns add their own.
    window.bridge = {view, window.origin, route_invocations(window, view)};
    webkit_bridge::install(content.get(), window.bridge);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &window);
    gtk_window_drops::install(view);

    GtkWidget* top = make_window(window);
    // Done before the page loads, so a window operation never meets a control without its window.
    window.control.attach(GTK_WINDOW(top));
    gtk_container_add(GTK_CONTAINER(top), view_widget);
    if (settings.test_control)
        webkit_test_control::start(GTK_WINDOW(top), view);
    // Loaded after the bridge and the policy handler are in place, so both apply to the first page
    // as well.
    webkit_web_view_load_uri(view, (window.origin + "/" + settings.start_path).c_str());
    gtk_widget_show_all(top);
    gtk_widget_grab_focus(view_widget);
    // Blocks until the window is destroyed; `window` stays alive on this stack frame throughout.
    gtk_main();
    return {};
}

}  // namespace platform
