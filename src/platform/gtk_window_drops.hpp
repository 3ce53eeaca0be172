#pragma once
// Files dragged onto the window: GTK hands each drag over the web view to the page as a window
// event ("enter", "over", "leave", "drop" with the files' full paths), and WebKit's own drop
// handling (which would open the file in the view) never runs.
//
// The page receives them as `corvanta-window-drop` events on `window`, with the detail
// {type, paths}.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace platform::gtk_window_drops {

// Takes the view's drag-and-drop signals for as long as the view lives.
void install(WebKitWebView* view);

// Hands one drag event to the page, as a drag of the real window does.
void deliver(WebKitWebView* view, const char* type, const std::vector<std::string>& paths = {});

}  // namespace platform::gtk_window_drops
