#pragma once
// Owning handles for the GLib, GObject and GTK values the window code holds; one alias per kind.
#include <glib-object.h>
#include <glib.h>

#include <memory>

namespace platform::gtk {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
struct GBytesUnref {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

template <class T>
using Object = std::unique_ptr<T, GObjectUnref>;
using ErrorHandle = std::unique_ptr<GError, GErrorFree>;
using Text = std::unique_ptr<char, GFree>;
using Bytes = std::unique_ptr<GBytes, GBytesUnref>;

}  // namespace platform::gtk
