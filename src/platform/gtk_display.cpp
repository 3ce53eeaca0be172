/*
 * Opens GTK's display connection, with an error when there is none, and shows an error dialog that
 * blocks its caller.
 */
#include "platform/gtk_display.hpp"

#include <gtk/gtk.h>

namespace platform {

Status open_display() {
    if (!gtk_init_check(nullptr, nullptr)) {
        return fail(
            "No display is available for the window. Start it under a virtual display: "
            "xvfb-run -a corvanta-print");
    }
    return {};
}

void show_error_message(const std::string& title, const std::string& text) {
    // The text is passed through "%s" so that a percent sign in it is not read as a format.
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_CLOSE, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    while (gtk_events_pending())
        gtk_main_iteration();
}

}  // namespace platform
