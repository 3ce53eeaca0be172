/*
 * Reduces GIO's launch to yes or no: the error is collected only to be freed.
 */
#include "platform/desktop_uri_launch.hpp"

#include <gio/gio.h>

namespace platform {

bool launch_default_for_uri(const std::string& uri) {
    GError* error = nullptr;
    const gboolean launched = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
    g_clear_error(&error);
    return launched == TRUE;
}

}  // namespace platform
