#pragma once
// The application configuration, fixed when the program is built, and the application context that
// start-up creates from it: identity, the main window, the web view's file scope, the front-end
// build, the self-update settings and the page's access list, with the package facts, the window
// icon and the embedded front end.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "auth/cloud_settings.hpp"
#include "main/embedded_assets.hpp"
#include "platform/result.hpp"

namespace app {

// Self-update runs only under this identifier, compared byte for byte.
inline constexpr std::string_view production_identifier = "com.corvanta.assist";

// The app's own origin, from which the window serves the embedded front end.
inline constexpr std::string_view app_scheme = "corvanta";
inline constexpr std::string_view app_host = "localhost";
// The local-file protocol's scheme, on the same host: <scheme>://localhost/<absolute path>.
inline constexpr std::string_view file_scheme = "corvanta-file";

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;
    std::string build;
};

// MAJOR.MINOR.PATCH[-pre-release][+build], numbers without leading zeros.
Result<SemanticVersion> parse_semantic_version(std::string_view text);

struct WindowConfig {
    std::string label;
    std::string content;  // the document of the embedded front end the window starts with
    std::string title;
    int width = 0;  // initial inner size, logical pixels
    int height = 0;
    int min_width = 0;
    int min_height = 0;
};

// The self-update facility's settings, stored under "updater".
struct UpdaterSettings {
    std::vector<std::string> endpoints;  // tried in this order
    std::string pubkey;                  // Base64 of the minisign public key file
    std::string windows_install_mode;
};

struct AppConfig {
    std::string product_name;
    std::string main_executable_name;
    std::string version;
    std::string identifier;
    WindowConfig window;
    // The only files the page may load from the disk besides its own; "$APPDATA" is the data
    // folder.
    std::vector<std::string> file_scope;
    std::string frontend_dist;  // the front-end build, relative to the configuration's folder
    std::string dev_url;        // development runs only; the built program never uses it
    bool developer_tools = false;
    UpdaterSettings updater;
};

// The constants of this build.
AppConfig build_config();

struct PackageFacts {
    std::string name;
    SemanticVersion version;
    std::string package_name;
    std::string authors;
    std::string description;
};

// Which of the window framework's own operations ("module:operation") the page may call. The app's
// own commands are not on it and need no grant.
class AccessList {
  public:
    AccessList(std::string window_label, std::string origin, std::vector<std::string> operations);

    bool granted(std::string_view operation, std::string_view window_label,
                 std::string_view origin) const;

  private:
    std::string window_label_;
    std::string origin_;
    std::vector<std::string> operations_;  // sorted
};

inline constexpr int window_icon_size = 256;

struct AppContext {
    AppConfig config;
    PackageFacts package;
    std::vector<std::uint8_t> window_icon;  // window_icon_size squared RGBA pixels
    AccessList access;
    AssetTable assets;
    std::string origin;  // "corvanta://localhost"
};

// Fails only when a constant does not parse: the version, the development address or the window
// label.
Result<AppContext> create_context(AppConfig config, AssetTable assets);

// The cloud account of this build: its hosts and client id; the system's certificates.
auth::CloudSettings build_cloud_settings();

// The per-user data folder: $XDG_DATA_HOME (else ~/.local/share) joined with the identifier.
Result<std::filesystem::path> resolve_data_folder(std::string_view identifier);

// Whether `path` lies in the file scope: canonical, component by component, below one of its
// folders.
bool in_file_scope(const AppConfig& config, const std::filesystem::path& data_folder,
                   const std::filesystem::path& path);

}  // namespace app
