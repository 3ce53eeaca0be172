/*
 * Finds the application's main window and brings it forward on the thread that runs GTK's default
 * main context.
 */
#include "platform/gtk_window_present.hpp"

#include <gtk/gtk.h>

namespace platform {

namespace {

// The main window is the one toplevel that is no other window's dialog.
GtkWindow* main_window() {
    GList* windows = gtk_window_list_toplevels();
    GtkWindow* found = nullptr;
    for (GList* entry = windows; entry != nullptr && found == nullptr; entry = entry->next) {
        auto* window = GTK_WINDOW(entry->data);
        // The type test leaves out popups such as menus and tooltips.
        if (gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL &&
            gtk_window_get_transient_for(window) == nullptr)
            found = window;
    }
    // Frees only the list; the windows in it belong to GTK.
    g_list_free(windows);
    return found;
}

gboolean present_on_gtk_thread(gpointer) {
    if (GtkWindow* window = main_window()) {
        gtk_widget_show(GTK_WIDGET(window));
        gtk_window_deiconify(window);
        gtk_window_present(window);
    }
    return G_SOURCE_REMOVE;
}

}  // namespace

void present_main_window() {
    // Runs at once if the caller already owns the default context; otherwise the call is queued
    // there.
    g_main_context_invoke(nullptr, present_on_gtk_thread, nullptr);
}

}  // namespace platform
