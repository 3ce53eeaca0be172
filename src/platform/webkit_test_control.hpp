#pragma once
// A line protocol on standard input that lets the window's smoke test drive the real window:
//   eval <body of an async function>  ->  "EVAL <json of its result>" or "EVAL-ERROR <text>"
//   snapshot <png path>               ->  "SNAPSHOT <width>x<height>" or "SNAPSHOT-ERROR <text>"
//   drop <path> [<path>...]           ->  "DROP <count>": the paths dragged onto the window and
//                                         dropped, as GTK reports a real drop (paths without
//                                         spaces)
//   close                             ->  closes the window as the user would
// Only started when the application was asked for it on its command line.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace platform::webkit_test_control {

// Listens on standard input for as long as the main loop runs.
void start(GtkWindow* window, WebKitWebView* view);

}  // namespace platform::webkit_test_control
