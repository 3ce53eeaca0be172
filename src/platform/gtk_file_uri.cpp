/*
 * Tells URLs from plain paths by their scheme and converts file URLs to paths through GLib.
 */
#include "platform/gtk_file_uri.hpp"

#include <glib.h>

namespace platform {

bool is_url(const std::string& item) {
    const std::size_t colon = item.find(':');
    // A scheme starts with a letter: "/tmp/a:b" fails here on its slash, while "my file:1" passes
    // and fails in the loop at the space.
    if (colon == std::string::npos || colon == 0 || !g_ascii_isalpha(item[0]))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = item[i];
        if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

Result<std::filesystem::path> path_of_file_url(const std::string& url) {
    GError* error = nullptr;
    gchar* path = g_filename_from_uri(url.c_str(), nullptr, &error);
    if (path == nullptr) {
        std::string text = error != nullptr ? error->message : "Invalid URL";
        g_clear_error(&error);
        return fail(std::move(text));
    }
    std::filesystem::path local(path);
    g_free(path);
    return local;
}

}  // namespace platform
