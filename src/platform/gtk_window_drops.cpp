/*
 * Replaces the web view's drag handling with four signal handlers that report each step to the
 * page through deliver. Motion announces the drag, a drop asks GTK for the URI list, and the data
 * handler turns that list into local paths and finishes the drag. Each handler stops its signal so
 * that WebKit's own handler does not run. A small state attached to the view tells the first
 * motion of a drag from later ones, so install must have run before any handler does.
 */
#include "platform/gtk_window_drops.hpp"

#include "platform/gtk_handles.hpp"

namespace platform::gtk_window_drops {
namespace {

// The paths travel as one text, each percent-encoded and one a line: a script call takes texts
// but no lists.
constexpr const char* dispatch_script = R"JS(
const paths = listed === '' ? [] : listed.split('\n').map((path) => decodeURIComponent(path));
window.dispatchEvent(new CustomEvent('corvanta-window-drop', { detail: { type, paths } }));)JS";
constexpr const char* uri_list = "text/uri-list";
constexpr const char* state_key = "corvanta-window-drops";

// Whether a drag is over the view: its first motion is "enter", the later ones "over".
struct DragState {
    bool inside = false;
};

// Valid only after install has attached the state; the view owns it.
DragState& state_of(GtkWidget* view) {
    return *static_cast<DragState*>(g_object_get_data(G_OBJECT(view), state_key));
}

gboolean on_motion(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer) {
    g_signal_stop_emission_by_name(view, "drag-motion");
    DragState& state = state_of(view);
    deliver(WEBKIT_WEB_VIEW(view), state.inside ? "over" : "enter");
    state.inside = true;
    // Tells the drag source that a copy would be accepted here. GTK does not do so itself, as
    // install asks for no default behaviour.
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
}

void on_leave(GtkWidget* view, GdkDragContext*, guint, gpointer) {
    g_signal_stop_emission_by_name(view, "drag-leave");
    // GTK also leaves just before a drop; the drop itself ends the drag for the page.
    state_of(view).inside = false;
    deliver(WEBKIT_WEB_VIEW(view), "leave");
}

gboolean on_drop(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer) {
    g_signal_stop_emission_by_name(view, "drag-drop");
    // The files are not known yet: GTK answers this request through "drag-data-received", which
    // on_data handles.
    gtk_drag_get_data(view, context, gdk_atom_intern_static_string(uri_list), time);
    return TRUE;
}

std::vector<std::string> local_paths(GtkSelectionData* data) {
    std::vector<std::string> paths;
    gchar** uris = gtk_selection_data_get_uris(data);
    // The list is null when the selection holds no URIs, and the result is then empty.
    for (gchar** uri = uris; uri != nullptr && *uri != nullptr; ++uri) {
        // Gives null for a URI that is no local file, such as an https one, and that entry is
        // skipped.
        gtk::Text path(g_filename_from_uri(*uri, nullptr, nullptr));
        if (path)
            paths.emplace_back(path.get());
    }
    g_strfreev(uris);
    return paths;
}

void on_data(GtkWidget* view, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
             guint time, gpointer) {
    g_signal_stop_emission_by_name(view, "drag-data-received");
    state_of(view).inside = false;
    deliver(WEBKIT_WEB_VIEW(view), "drop", local_paths(data));
    // Reports success without asking the source to delete its files, as this is a copy.
    gtk_drag_finish(context, TRUE, FALSE, time);
}

}  // namespace

void install(WebKitWebView* view) {
    GtkWidget* widget = GTK_WIDGET(view);
    g_object_set_data_full(G_OBJECT(widget), state_key, new DragState,
                           [](gpointer state) { delete static_cast<DragState*>(state); });
    const GtkTargetEntry targets[] = {{const_cast<gchar*>(uri_list), 0, 0}};
    // With no default flags, the handlers must themselves answer motion, fetch the data and finish
    // the drag.
    gtk_drag_dest_set(widget, static_cast<GtkDestDefaults>(0), targets, 1, GDK_ACTION_COPY);
    g_signal_connect(widget, "drag-motion", G_CALLBACK(on_motion), nullptr);
    g_signal_connect(widget, "drag-leave", G_CALLBACK(on_leave), nullptr);
    g_signal_connect(widget, "drag-drop", G_CALLBACK(on_drop), nullptr);
    g_signal_connect(widget, "drag-data-received", G_CALLBACK(on_data), nullptr);
}

void deliver(WebKitWebView* view, const char* type, const std::vector<std::string>& paths) {
    std::string listed;
    for (const std::string& path : paths) {
        // Slashes stay readable, but a line break inside a name becomes %0A and cannot be taken
        // for the separator. "/a b" and "/c" travel as "/a%20b", a line break, then "/c".
        gtk::Text escaped(g_uri_escape_string(path.c_str(), "/", TRUE));
        listed += (listed.empty() ? "" : "\n") + std::string(escaped.get());
    }
    GVariantBuilder detail;
    g_variant_builder_init(&detail, G_VARIANT_TYPE_VARDICT);
    // The keys "type" and "listed" are the argument names that the script reads.
    g_variant_builder_add(&detail, "{sv}", "type", g_variant_new_string(type));
    g_variant_builder_add(&detail, "{sv}", "listed", g_variant_new_string(listed.c_str()));
    webkit_web_view_call_async_javascript_function(view, dispatch_script, -1,
                                                   g_variant_builder_end(&detail), nullptr, nullptr,
                                                   nullptr, nullptr, nullptr);
}

}  // namespace platform::gtk_window_drops
