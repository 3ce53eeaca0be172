#pragma once
// Bringing the application's main window to the front from any thread.

namespace platform {

// Shows, un-minimises and focuses the main window, in that order, on the GTK thread; returns
// without waiting. Without a main window it does nothing.
void present_main_window();

}  // namespace platform
