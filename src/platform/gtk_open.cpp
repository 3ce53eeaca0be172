#include "platform/gtk_open.hpp"

#include <gio/gio.h>

namespace platform {
namespace {

class DesktopOpener final : public DocumentOpener {
  public:
    bool open(const std::filesystem::path& path) override {
        // A file URI, never a command line: the path reaches no shell.
        gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
        if (uri == nullptr)
            return false;
        GError* error = nullptr;
        const gboolean launched = g_app_info_launch_default_for_uri(uri, nullptr, &error);
        g_clear_error(&error);
        g_free(uri);
        return launched == TRUE;
    }
};

}  // namespace

std::shared_ptr<DocumentOpener> desktop_document_opener() {
    return std::make_shared<DesktopOpener>();
}

}  // namespace platform
