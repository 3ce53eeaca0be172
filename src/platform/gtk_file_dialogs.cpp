/*
 * Shows GTK's file choosers and the print dialog on the GUI thread and hands the outcome to a
 * callback there. For a chooser, show builds it, attaches the reader and the callback, and records
 * it in open_choosers. on_response takes it out again, calls back with a path, an error or an
 * empty answer, and leaves the unref to an idle call. close_all takes the choosers still in the
 * set.
 */
#include "platform/gtk_file_dialogs.hpp"

#include <gtk/gtk.h>

#include <set>
#include <utility>

#include "platform/gtk_handles.hpp"
#include "platform/gtk_print_dialog.hpp"

namespace platform {
namespace {

// Runs the task on the thread of the default main context. Called on that thread while it owns the
// context, the task runs before this returns; from another thread it is queued and the caller goes
// on. The heap copy is deleted by the destroy function once the task is done with.
void on_gui_thread(std::function<void()> task) {
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(task)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// GTK 3 patterns are case-sensitive: "pdf" becomes "*.[pP][dD][fF]".
std::string any_case_pattern(std::string_view extension) {
    std::string pattern = "*.";
    for (char c : extension) {
        if (g_ascii_isalpha(c)) {
            pattern += '[';
            pattern += g_ascii_tolower(c);
            pattern += g_ascii_toupper(c);
            pattern += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']') {
            // Wildcard characters go in brackets so that they match only themselves: "a*" becomes
            // "*.[aA][*]".
            pattern += '[';
            pattern += c;
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
    for (const FileFilter& filter : filters) {
        GtkFileFilter* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
        for (const std::string& extension : filter.extensions) {
            gtk_file_filter_add_pattern(gtk_filter, any_case_pattern(extension).c_str());
        }
        gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
    }
}

// The chosen item as a local path; anything else (a remote location) is refused with its address.
Result<std::filesystem::path> local_path(GtkFileChooser* chooser) {
    // The chooser gives a new reference, which the handle drops on each return.
    gtk::Object<GFile> file(gtk_file_chooser_get_file(chooser));
    if (!file)
        return fail("the dialog answered no file");
    gtk::Text path(g_file_get_path(file.get()));
    if (!path) {
        gtk::Text uri(g_file_get_uri(file.get()));
        return fail(std::string("not a local path: ") + (uri ? uri.get() : ""));
    }
    return std::filesystem::path(path.get());
}

// The choosers on screen, touched on the GUI thread only.
std::set<GtkFileChooserNative*>& open_choosers() {
    static std::set<GtkFileChooserNative*> choosers;
    return choosers;
}

template <class T>
using Reader = DialogAnswer<T> (*)(GtkFileChooser*);

// What a chooser needs once it is answered: how to read the choice and whom to tell. The dialog
// owns it as object data, so it is deleted with the dialog object and must not be deleted by the
// response handler.
template <class T>
struct OpenDialog {
    Reader<T> read;
    DialogCallback<T> done;
};

template <class T>
void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* open = static_cast<OpenDialog<T>*>(data);
    // Taken out before the callback runs, so that a close_all made from within it does not release
    // this dialog as well.
    open_choosers().erase(GTK_FILE_CHOOSER_NATIVE(dialog));
    // Moved to the stack, so that the callback and what it captured go when this handler ends, not
    // later with the dialog.
    DialogCallback<T> done = std::move(open->done);
    if (response == GTK_RESPONSE_ACCEPT) {
        done(open->read(GTK_FILE_CHOOSER(dialog)));
    } else {
        // Any response other than accept, such as cancel, is an empty answer and no error.
        done(std::optional<T>());
    }
    // Let go of the dialog once GTK has finished emitting this response.
    g_idle_add(
        [](gpointer object) {
            g_object_unref(object);
            return G_SOURCE_REMOVE;
        },
        dialog);
}

// Shows a chooser with no title of its own, no start folder and no owner window. A dialog that
// goes away unanswered drops `done` uncalled.
template <class T>
void show(GtkFileChooserAction action, std::vector<FileFilter> filters, std::string suggested_name,
          Reader<T> read, DialogCallback<T> done) {
    // The arguments are captured by value because show may return before the task runs. The lambda
    // is mutable so that done can be moved on into the dialog's data.
    on_gui_thread([=, done = std::move(done)]() mutable {
        GtkFileChooserNative* dialog =
            gtk_file_chooser_native_new(nullptr, nullptr, action, nullptr, nullptr);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        add_filters(chooser, filters);
        if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
            gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
            if (!suggested_name.empty()) {
                gtk_file_chooser_set_current_name(chooser, suggested_name.c_str());
            }
        }
        auto* open = new OpenDialog<T>{read, std::move(done)};
        g_object_set_data_full(G_OBJECT(dialog), "corvanta-open-dialog", open,
                               [](gpointer data) { delete static_cast<OpenDialog<T>*>(data); });
        g_signal_connect(dialog, "response", G_CALLBACK(on_response<T>), open);
        // From here the reference made by gtk_file_chooser_native_new goes with the entry in the
        // set: whoever takes the dialog out, on_response or close_all, also sees to its unref.
        open_choosers().insert(dialog);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    });
}

DialogAnswer<std::vector<std::filesystem::path>> read_file(GtkFileChooser* chooser) {
    auto path = local_path(chooser);
    if (!path)
        return Error{std::move(path).error()};
    // The chooser is not set to allow several choices, so the list holds one path.
    return std::optional<std::vector<std::filesystem::path>>({std::move(path).take()});
}

DialogAnswer<std::filesystem::path> read_path(GtkFileChooser* chooser) {
    auto path = local_path(chooser);
    if (!path)
        return Error{std::move(path).error()};
    return std::optional<std::filesystem::path>(std::move(path).take());
}

}  // namespace

void GtkSystemDialogs::pick_file(OpenFileRequest request,
                                 DialogCallback<std::vector<std::filesystem::path>> done) {
    show<std::vector<std::filesystem::path>>(
        GTK_FILE_CHOOSER_ACTION_OPEN, std::move(request.filters), "", read_file, std::move(done));
}

void GtkSystemDialogs::pick_folder(DialogCallback<std::filesystem::path> done) {
    show<std::filesystem::path>(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, {}, "", read_path,
                                std::move(done));
}

void GtkSystemDialogs::save_file(SaveFileRequest request,
                                 DialogCallback<std::filesystem::path> done) {
    show<std::filesystem::path>(GTK_FILE_CHOOSER_ACTION_SAVE, std::move(request.filters),
                                std::move(request.suggested_name), read_path, std::move(done));
}

// Each chooser goes without answering: its callback is dropped with it, which its caller sees.
void GtkSystemDialogs::close_all() {
    // The set is swapped for an empty one first, so the loop walks its own copy and a change to
    // open_choosers meanwhile cannot upset it.
    for (GtkFileChooserNative* dialog : std::exchange(open_choosers(), {})) {
        g_signal_handlers_disconnect_matched(dialog, G_SIGNAL_MATCH_ID,
                                             g_signal_lookup("response", GTK_TYPE_NATIVE_DIALOG), 0,
                                             nullptr, nullptr, nullptr);
        gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog));
        g_object_unref(dialog);
    }
}

// The dialog is modal and answers once it has closed; the asking thread does not wait for it.
void GtkSystemDialogs::print_settings(PrintSettingsRequest request,
                                      DialogCallback<PrintOptions> done) {
    on_gui_thread([request = std::move(request), done = std::move(done)] {
        done(gtk_print_dialog()->run(request));
    });
}

}  // namespace platform
