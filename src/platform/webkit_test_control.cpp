/*
 * Reads commands from standard input on the GTK main loop and writes answers as lines on standard
 * output. Each input line goes from the channel watch to `run_line`, which picks the action by
 * prefix. Snapshots and drops are answered before the next line is read, while a script's answer
 * comes from a later callback and may therefore follow the answer to a later command.
 */
#include "platform/webkit_test_control.hpp"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gtk_handles.hpp"
#include "platform/gtk_window_drops.hpp"

namespace platform::webkit_test_control {
namespace {

// Allocated in `start` and deleted by the watch's destroy function. It holds plain pointers and
// keeps neither widget alive.
struct Control {
    GtkWindow* window;
    WebKitWebView* view;
};

void answer(const std::string& line) {
    // Flushed at once because standard output is usually block-buffered on a pipe, which would
    // leave a waiting reader without its line.
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Error texts can span lines, which would look like several answers; `a\nb` becomes `a b`.
std::string one_line(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return text;
}

void on_script_done(GObject* view, GAsyncResult* result, gpointer) {
    GError* raw_error = nullptr;
    gtk::Object<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(
        WEBKIT_WEB_VIEW(view), result, &raw_error));
    gtk::ErrorHandle error(raw_error);
    if (error) {
        answer("EVAL-ERROR " + one_line(error->message));
        return;
    }
    // Indent 0 keeps the JSON on one line. A result with no JSON form, such as `undefined`, is
    // reported as `null`.
    gtk::Text json(value ? jsc_value_to_json(value.get(), 0) : nullptr);
    answer(std::string("EVAL ") + (json ? json.get() : "null"));
}

void snapshot(const Control& control, const std::string& path) {
    // The GDK window does not exist until the widget is realized.
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(control.window));
    if (surface == nullptr) {
        answer("SNAPSHOT-ERROR the window is not shown");
        return;
    }
    const int width = gdk_window_get_width(surface);
    const int height = gdk_window_get_height(surface);
    gtk::Object<GdkPixbuf> pixels(gdk_pixbuf_get_from_window(surface, 0, 0, width, height));
    GError* raw_error = nullptr;
    // When the pixels could not be read, no error was set either, hence the fixed text below.
    if (!pixels || !gdk_pixbuf_save(pixels.get(), path.c_str(), "png", &raw_error, nullptr)) {
        gtk::ErrorHandle error(raw_error);
        answer("SNAPSHOT-ERROR " + one_line(error ? error->message : "could not read the window"));
        return;
    }
    answer("SNAPSHOT " + std::to_string(width) + "x" + std::to_string(height));
}

// A drag of the paths onto the window: it enters, then drops, as GTK reports a real one.
void drop(const Control& control, std::string_view list) {
    std::vector<std::string> paths;
    while (!list.empty()) {
        // Splits at spaces and skips empty pieces. For `a  b` the first pass takes `a` and leaves
        // ` b`, the second finds a space at 0 and adds nothing, and the third finds none and takes
        // `b`, which gives two paths.
        const std::size_t end = list.find(' ');
        if (end != 0)
            paths.emplace_back(list.substr(0, end));
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    }
    gtk_window_drops::deliver(control.view, "enter");
    gtk_window_drops::deliver(control.view, "drop", paths);
    answer("DROP " + std::to_string(paths.size()));
}

void run_line(const Control& control, std::string_view line) {
    if (line.starts_with("eval ")) {
        const std::string_view body = line.substr(5);
        // The body is a view into the line, so its length is passed along. The call returns before
        // the script has finished.
        webkit_web_view_call_async_javascript_function(
            control.view, body.data(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr,
            nullptr, on_script_done, nullptr);
    } else if (line.starts_with("snapshot ")) {
        snapshot(control, std::string(line.substr(9)));
    } else if (line.starts_with("drop ")) {
        drop(control, line.substr(5));
    } else if (line == "close") {
        // Goes through the window's `delete-event`, so the close callback runs as well. No answer
        // line is written.
        gtk_window_close(control.window);
    } else {
        answer("UNKNOWN " + std::string(line));
    }
}

gboolean on_input(GIOChannel* channel, GIOCondition, gpointer data) {
    const auto& control = *static_cast<Control*>(data);
    gchar* raw_line = nullptr;
    gsize length = 0;
    const GIOStatus status = g_io_channel_read_line(channel, &raw_line, &length, nullptr, nullptr);
    gtk::Text line(raw_line);
    // Nothing available yet keeps the watch; end of input or an error removes it, which also
    // deletes the `Control`. The window stays open in that case.
    if (status != G_IO_STATUS_NORMAL)
        return status == G_IO_STATUS_AGAIN;
    std::string_view text(line.get(), length);
    // Drops the line ending in either form, `\n` or `\r\n`, so that `close` compares equal.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    run_line(control, text);
    return G_SOURCE_CONTINUE;
}

}  // namespace

void start(GtkWindow* window, WebKitWebView* view) {
    GIOChannel* channel = g_io_channel_unix_new(0);
    // A null encoding passes bytes through unchecked; the default of UTF-8 would fail on a path
    // with other bytes.
    g_io_channel_set_encoding(channel, nullptr, nullptr);
    // The watch owns the channel and the control record until the main loop lets go of them.
    g_io_add_watch_full(channel, G_PRIORITY_DEFAULT, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP),
                        on_input, new Control{window, view},
                        [](gpointer data) { delete static_cast<Control*>(data); });
    // The watch holds its own reference by now, so this one is given up.
    g_io_channel_unref(channel);
}

}  // namespace platform::webkit_test_control
