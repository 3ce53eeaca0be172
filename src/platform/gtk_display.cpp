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

}  // namespace platform
