/*
 * Shows GTK's print dialog for one queue and turns the user's choices back into CUPS options. A
 * request coming from another thread is queued to the GTK main thread, while one already there
 * runs at once. The request's options are translated into GTK print settings and a page setup, the
 * dialog runs modally, and on confirmation both objects are read back and laid over a copy of the
 * options. The small mapping functions come in pairs, one for each direction, so a value changed
 * in one must change in its partner. Cancelling gives an empty optional, which is distinct from a
 * failure.
 */
#include "platform/gtk_print_dialog.hpp"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <charconv>
#include <cmath>
#include <future>

#include "platform/gtk_handles.hpp"

namespace platform {
namespace {

using Answer = Result<std::optional<CupsOptions>>;

// Tolerance for matching paper sizes, since a size can come back from the dialog slightly rounded:
// 215.9 mm and 216 mm count as the same, 210 mm and 215.9 mm do not.
constexpr double same_size_mm = 1.0;

// A missing option reads as an empty text, which the mapping functions below turn into their
// defaults.
std::string option(const CupsOptions& options, const std::string& name) {
    const auto found = options.find(name);
    return found == options.end() ? std::string() : found->second;
}

// IPP numbers orientations 3 to 6 from portrait to reverse portrait. "3", a missing value and an
// unknown one all give portrait.
GtkPageOrientation page_orientation(const std::string& ipp) {
    if (ipp == "4")
        return GTK_PAGE_ORIENTATION_LANDSCAPE;
    if (ipp == "5")
        return GTK_PAGE_ORIENTATION_REVERSE_LANDSCAPE;
    if (ipp == "6")
        return GTK_PAGE_ORIENTATION_REVERSE_PORTRAIT;
    return GTK_PAGE_ORIENTATION_PORTRAIT;
}

std::string ipp_orientation(GtkPageOrientation orientation) {
    switch (orientation) {
        case GTK_PAGE_ORIENTATION_LANDSCAPE:
            return "4";
        case GTK_PAGE_ORIENTATION_REVERSE_LANDSCAPE:
            return "5";
        case GTK_PAGE_ORIENTATION_REVERSE_PORTRAIT:
            return "6";
        default:
            return "3";
    }
}

// IPP print quality is 3 for draft, 4 for normal and 5 for high; everything else counts as normal.
GtkPrintQuality print_quality(const std::string& ipp) {
    if (ipp == "3")
        return GTK_PRINT_QUALITY_DRAFT;
    if (ipp == "5")
        return GTK_PRINT_QUALITY_HIGH;
    return GTK_PRINT_QUALITY_NORMAL;
}

// GTK has four named qualities and IPP three, so low and draft both become "3". Other values,
// including a plain resolution number, become "4".
std::string ipp_quality(GtkPrintQuality quality) {
    if (quality == GTK_PRINT_QUALITY_DRAFT || quality == GTK_PRINT_QUALITY_LOW)
        return "3";
    if (quality == GTK_PRINT_QUALITY_HIGH)
        return "5";
    return "4";
}

// GTK's CUPS backend sends "horizontal" as long-edge and "vertical" as short-edge duplex.
GtkPrintDuplex print_duplex(const std::string& sides) {
    if (sides == "two-sided-long-edge")
        return GTK_PRINT_DUPLEX_HORIZONTAL;
    if (sides == "two-sided-short-edge")
        return GTK_PRINT_DUPLEX_VERTICAL;
    return GTK_PRINT_DUPLEX_SIMPLEX;
}

// Inverse of print_duplex; any value other than the two duplex modes means one-sided.
std::string ipp_sides(GtkPrintDuplex duplex) {
    if (duplex == GTK_PRINT_DUPLEX_HORIZONTAL)
        return "two-sided-long-edge";
    if (duplex == GTK_PRINT_DUPLEX_VERTICAL)
        return "two-sided-short-edge";
    return "one-sided";
}

// The queue's own options as GTK's CUPS backend names them (those of its PPD).
constexpr const char* color_model = "cups-ColorModel";
constexpr const char* print_quality_model = "cups-cupsPrintQuality";
constexpr const char* duplex_model = "cups-Duplex";

// These spellings are compared again in quality_of, so both must use the same words.
const char* quality_choice(GtkPrintQuality quality) {
    if (quality == GTK_PRINT_QUALITY_DRAFT)
        return "Draft";
    if (quality == GTK_PRINT_QUALITY_HIGH)
        return "High";
    return "Normal";
}

// "NoTumble" turns the sheet on its long edge and "Tumble" on its short edge; duplex_of reads the
// same words back.
const char* duplex_choice(GtkPrintDuplex duplex) {
    if (duplex == GTK_PRINT_DUPLEX_HORIZONTAL)
        return "DuplexNoTumble";
    if (duplex == GTK_PRINT_DUPLEX_VERTICAL)
        return "DuplexTumble";
    return "None";
}

// An empty optional means the key is not set at all, which tells the callers to use GTK's generic
// setting instead.
std::optional<std::string> backend_choice(GtkPrintSettings* settings, const char* key) {
    const gchar* value = gtk_print_settings_get(settings, key);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

// The queue's own colour option wins over GTK's generic flag when it is set. It is judged by its
// name, with case respected: "RGB" counts as colour, while "Gray" or "CMYGray" counts as
// monochrome.
bool uses_color(GtkPrintSettings* settings) {
    const auto model = backend_choice(settings, color_model);
    if (!model)
        return gtk_print_settings_get_use_color(settings);
    return model->find("Gray") == std::string::npos && model->find("Black") == std::string::npos &&
           model->find("Mono") == std::string::npos;
}

// The queue's own option wins here too. A choice other than "Draft" or "High" is taken as normal,
// not looked up in the generic setting.
GtkPrintQuality quality_of(GtkPrintSettings* settings) {
    const auto choice = backend_choice(settings, print_quality_model);
    if (!choice)
        return gtk_print_settings_get_quality(settings);
    if (*choice == "Draft")
        return GTK_PRINT_QUALITY_DRAFT;
    if (*choice == "High")
        return GTK_PRINT_QUALITY_HIGH;
    return GTK_PRINT_QUALITY_NORMAL;
}

// Same precedence as quality_of: the generic duplex setting counts only when the queue's key is
// absent.
GtkPrintDuplex duplex_of(GtkPrintSettings* settings) {
    const auto choice = backend_choice(settings, duplex_model);
    if (!choice)
        return gtk_print_settings_get_duplex(settings);
    if (*choice == "DuplexNoTumble")
        return GTK_PRINT_DUPLEX_HORIZONTAL;
    if (*choice == "DuplexTumble")
        return GTK_PRINT_DUPLEX_VERTICAL;
    return GTK_PRINT_DUPLEX_SIMPLEX;
}

// Copies as the settings hold them; 1 when they hold no valid count.
int copy_count(const std::string& text) {
    int copies = 0;
    // The whole text must be a number: "3" gives 3, while "", "2x", "0" and a number too large for
    // an int all give 1.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), copies);
    if (error != std::errc() || end != text.data() + text.size() || copies < 1)
        return 1;
    return copies;
}

// Colour, quality and duplex are each written twice, as GTK's generic setting and as the queue's
// own option, because the reading functions prefer the second. An option missing from the request
// is left unset, and confirmed_options does not add it to the answer either.
gtk::Object<GtkPrintSettings> print_settings(const SettingsDialogRequest& request) {
    gtk::Object<GtkPrintSettings> settings(gtk_print_settings_new());
    const auto& options = request.options;
    gtk_print_settings_set_printer(settings.get(), request.printer.c_str());
    gtk_print_settings_set_orientation(settings.get(),
                                       page_orientation(option(options, "orientation-requested")));
    gtk_print_settings_set_n_copies(settings.get(), copy_count(option(options, "copies")));
    // GTK's CUPS backend shows the queue's own options and starts them from "cups-<option>".
    if (options.contains("print-color-mode")) {
        // Any mode except "monochrome" starts the dialog in colour.
        const bool color = option(options, "print-color-mode") != "monochrome";
        gtk_print_settings_set_use_color(settings.get(), color);
        gtk_print_settings_set(settings.get(), color_model, color ? "RGB" : "Gray");
    }
    if (options.contains("print-quality")) {
        const auto quality = print_quality(option(options, "print-quality"));
        gtk_print_settings_set_quality(settings.get(), quality);
        gtk_print_settings_set(settings.get(), print_quality_model, quality_choice(quality));
    }
    if (options.contains("sides")) {
        const auto duplex = print_duplex(option(options, "sides"));
        gtk_print_settings_set_duplex(settings.get(), duplex);
        gtk_print_settings_set(settings.get(), duplex_model, duplex_choice(duplex));
    }
    return settings;
}

// When the request's media matches none of its choices, the setup keeps GTK's default paper.
gtk::Object<GtkPageSetup> page_setup(const SettingsDialogRequest& request) {
    gtk::Object<GtkPageSetup> setup(gtk_page_setup_new());
    const auto media = option(request.options, "media");
    for (const auto& choice : request.media) {
        if (choice.name != media)
            continue;
        // Media sizes are in hundredths of a millimetre: 21000 by 29700 becomes 210 by 297 mm.
        // Dividing by 100.0 rather than 100 keeps the fraction, as in 215.9.
        GtkPaperSize* size =
            gtk_paper_size_new_custom(choice.name.c_str(), choice.name.c_str(),
                                      choice.width / 100.0, choice.length / 100.0, GTK_UNIT_MM);
        gtk_page_setup_set_paper_size(setup.get(), size);
        // The page setup keeps its own copy, so this one is freed here.
        gtk_paper_size_free(size);
    }
    // The orientation is set here as well as in the print settings; confirmed_options reads it
    // from the page setup.
    gtk_page_setup_set_orientation(
        setup.get(), page_orientation(option(request.options, "orientation-requested")));
    return setup;
}

// The printer's media of the chosen paper's size.
std::optional<std::string> media_of(GtkPageSetup* setup, const std::vector<MediaChoice>& media) {
    // The size still belongs to the setup and must not be freed. Its width and height do not swap
    // with the orientation, so landscape A4 still compares as 210 by 297 mm.
    GtkPaperSize* size = gtk_page_setup_get_paper_size(setup);
    const double width = gtk_paper_size_get_width(size, GTK_UNIT_MM);
    const double length = gtk_paper_size_get_height(size, GTK_UNIT_MM);
    for (const auto& choice : media) {
        // Both sides must lie within the tolerance, and the first such entry in the list wins.
        if (std::abs(choice.width / 100.0 - width) < same_size_mm &&
            std::abs(choice.length / 100.0 - length) < same_size_mm) {
            return choice.name;
        }
    }
    return std::nullopt;
}

// Gives an empty name when no printer is selected. g_object_get hands over a reference to the
// printer and a copy of its name, so both are released here.
std::string selected_printer(GtkWidget* dialog) {
    GObject* printer = nullptr;
    g_object_get(dialog, "selected-printer", &printer, nullptr);
    if (printer == nullptr)
        return {};
    gchar* name = nullptr;
    g_object_get(printer, "name", &name, nullptr);
    gtk::Text owned(name);
    g_object_unref(printer);
    return name ? name : "";
}

Answer confirmed_options(GtkWidget* dialog, const SettingsDialogRequest& request) {
    // The dialog lets the user pick another queue, whose sizes and options would not fit this
    // request.
    if (selected_printer(dialog) != request.printer) {
        return fail("Settings were confirmed for another printer.");
    }
    GtkPrintSettings* settings = nullptr;
    GtkPageSetup* setup = nullptr;
    g_object_get(dialog, "print-settings", &settings, "page-setup", &setup, nullptr);
    // Each property arrives with a reference of its own. Wrapping both before the null check
    // releases one even when the other is missing.
    gtk::Object<GtkPrintSettings> owned_settings(settings);
    gtk::Object<GtkPageSetup> owned_setup(setup);
    if (settings == nullptr || setup == nullptr)
        return fail("The dialog gave no settings.");
    const auto media = media_of(setup, request.media);
    if (!media)
        return fail("The chosen paper is not one of the printer's sizes.");
    // Starting from the request's options carries through the keys that the dialog does not
    // handle.
    CupsOptions options = request.options;
    options["media"] = *media;
    options["orientation-requested"] = ipp_orientation(gtk_page_setup_get_orientation(setup));
    options["copies"] = std::to_string(std::max(1, gtk_print_settings_get_n_copies(settings)));
    // Colour, quality and sides are answered only if the request named them; media, orientation
    // and copies are always written.
    if (options.contains("print-color-mode")) {
        options["print-color-mode"] = uses_color(settings) ? "color" : "monochrome";
    }
    if (options.contains("print-quality"))
        options["print-quality"] = ipp_quality(quality_of(settings));
    if (options.contains("sides"))
        options["sides"] = ipp_sides(duplex_of(settings));
    return std::optional(std::move(options));
}

// Must run on the GTK main thread. Three outcomes are kept apart: a failure, an empty optional for
// any response but OK, and the confirmed options.
Answer show(const SettingsDialogRequest& request) {
    if (gdk_display_get_default() == nullptr)
        return fail("No display is open for the dialog.");
    const auto settings = print_settings(request);
    const auto setup = page_setup(request);
    GtkWidget* dialog = GTK_WIDGET(g_object_new(
        gtk_print_unix_dialog_get_type(), "title", "Printer settings", "print-settings",
        settings.get(), "page-setup", setup.get(), "embed-page-setup", TRUE, nullptr));
    if (GtkWidget* save = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK)) {
        gtk_button_set_label(GTK_BUTTON(save), "_Save");
    }
    // Runs a nested main loop until the user answers, so other GTK events are still handled
    // meanwhile.
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    Answer answer = response == GTK_RESPONSE_OK ? confirmed_options(dialog, request)
                                                : Answer(std::optional<CupsOptions>());
    // Destroyed only after confirmed_options has read the dialog's properties.
    gtk_widget_destroy(dialog);
    return answer;
}

// Lives on the asking thread's stack. Holding the request by reference works because that thread
// waits in run until the answer is set.
struct Call {
    const SettingsDialogRequest& request;
    std::promise<Answer> answer;
};

gboolean show_on_main_thread(gpointer data) {
    auto* call = static_cast<Call*>(data);
    // Once the value is set, the asking thread may return and end the life of the call, so nothing
    // may touch it afterwards.
    call->answer.set_value(show(call->request));
    return G_SOURCE_REMOVE;
}

class GtkPrintDialog final : public SettingsDialog {
  public:
    Answer run(const SettingsDialogRequest& request) override {
        // Already on the main thread: waiting for it would never end.
        if (g_main_context_is_owner(g_main_context_default()))
            return show(request);
        Call call{request, {}};
        auto answer = call.answer.get_future();
        g_idle_add(show_on_main_thread, &call);
        return answer.get();
    }
};

}  // namespace

std::shared_ptr<SettingsDialog> gtk_print_dialog() {
    return std::make_shared<GtkPrintDialog>();
}

}  // namespace platform
