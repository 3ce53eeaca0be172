/*
 * Builds the application's fixed settings, checks them and bundles them into the context the
 * program runs with. build_config only fills in values; create_context validates the version,
 * development address and window label, then adds the access list, the drawn icon and the assets.
 * The access list later answers whether a window at an origin may call an operation. Two further
 * functions find the user's data folder from the environment and decide whether a file lies in the
 * folders the settings open up.
 */
#include "main/app_config.hpp"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "main/app_build_settings.hpp"

namespace app {
namespace {

// A placeholder, not an environment variable: in_file_scope puts the resolved data folder in its
// place.
constexpr std::string_view data_folder_marker = "$APPDATA";

// The framework operations granted to the page of the main window.
std::vector<std::string> granted_operations() {
    // Names are matched whole, without wildcards: "event:emit" does not cover "event:emit-to", so
    // both are listed. An operation absent from this list is refused. The order is free, as
    // AccessList sorts it.
    return {
        // Application
        "app:name",
        "app:version",
        "app:framework-version",
        "app:identifier",
        "app:bundle-type",
        "app:register-listener",
        "app:remove-listener",
        // Events
        "event:listen",
        "event:unlisten",
        "event:emit",
        "event:emit-to",
        // Paths
        "path:resolve-directory",
        "path:resolve",
        "path:normalize",
        "path:join",
        "path:dirname",
        "path:basename",
        "path:extname",
        "path:is-absolute",
        // Windows
        "window:get-all-windows",
        "window:scale-factor",
        "window:inner-position",
        "window:outer-position",
        "window:inner-size",
        "window:outer-size",
        "window:current-monitor",
        "window:primary-monitor",
        "window:available-monitors",
        "window:monitor-from-point",
        "window:cursor-position",
        "window:title",
        "window:theme",
        "window:is-fullscreen",
        "window:is-minimized",
        "window:is-maximized",
        "window:is-focused",
        "window:is-decorated",
        "window:is-resizable",
        "window:is-maximizable",
        "window:is-minimizable",
        "window:is-closable",
        "window:is-visible",
        "window:is-enabled",
        "window:is-always-on-top",
        "window:internal-toggle-maximize",
        "window:set-fullscreen",
        // Web views
        "webview:get-all-webviews",
        "webview:position",
        "webview:size",
        "webview:internal-toggle-devtools",
        // Images
        "image:new",
        "image:from-bytes",
        "image:from-path",
        "image:rgba",
        "image:size",
        // Resources
        "resources:close",
        // Menus
        "menu:new",
        "menu:create-default",
        "menu:items",
        "menu:get",
        "menu:append",
        "menu:prepend",
        "menu:insert",
        "menu:remove",
        "menu:remove-at",
        "menu:text",
        "menu:set-text",
        "menu:is-enabled",
        "menu:set-enabled",
        "menu:is-checked",
        "menu:set-checked",
        "menu:set-accelerator",
        "menu:set-icon",
        "menu:popup",
        "menu:set-as-app-menu",
        "menu:set-as-window-menu",
        "menu:set-as-help-menu",
        // Native dialogs
        "dialog:open",
    };
}

bool is_number(std::string_view text) {
    // The empty test is needed because all_of is true for an empty range.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Result<std::uint64_t> version_number(std::string_view text, std::string_view whole) {
    // "0" passes and "01" does not. The limit of 19 digits keeps the sum below from overflowing:
    // the largest such number, just under 10^19, is below the 64-bit maximum of about 1.8 * 10^19.
    // The parameter whole serves only the error text.
    if (!is_number(text) || (text.size() > 1 && text.front() == '0') || text.size() > 19) {
        return fail("Invalid version \"" + std::string(whole) + "\".");
    }
    std::uint64_t value = 0;
    for (char c : text)
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    return value;
}

// Dot-separated identifiers of [0-9A-Za-z-]; numeric ones of a pre-release have no leading zero.
bool valid_identifiers(std::string_view text, bool numeric_rule) {
    if (text.empty())
        return false;
    std::size_t start = 0;
    while (true) {
        // min turns "no more dots" into the end of the text, so the last part takes the same path.
        // For "rc.1" the parts are [0, 2) and [3, 4), and the dot position 4 equals the size and
        // ends the loop. A trailing dot, as in "rc.", leaves an empty last part and is refused.
        const std::size_t dot = std::min(text.find('.', start), text.size());
        const std::string_view part = text.substr(start, dot - start);
        if (part.empty())
            return false;
        for (char c : part) {
            const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                                 (c >= 'A' && c <= 'Z') || c == '-';
            if (!allowed)
                return false;
        }
        // With the rule on, "rc.01" is refused while "rc.0" and "rc.0a" pass; build metadata is
        // checked without it, so "01" is fine there.
        if (numeric_rule && is_number(part) && part.size() > 1 && part.front() == '0')
            return false;
        if (dot == text.size())
            return true;
        start = dot + 1;
    }
}

Status check_dev_url(std::string_view url) {
    constexpr std::string_view prefix = "http://localhost:";
    // An address with another scheme or host yields an empty port, which is_number then refuses,
    // so it needs no branch of its own.
    std::string_view port = url.starts_with(prefix) ? url.substr(prefix.size()) : "";
    if (port.ends_with('/'))
        port.remove_suffix(1);
    // The order matters: stoul throws on text without digits or on a value too large, and the
    // first two tests leave it at most five digits. "65535" passes, "65536" does not.
    if (!is_number(port) || port.size() > 5 || std::stoul(std::string(port)) > 65535) {
        return fail("Invalid development address \"" + std::string(url) + "\".");
    }
    return {};
}

Status check_window_label(std::string_view label) {
    const bool valid = !label.empty() && std::all_of(label.begin(), label.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '-' || c == '_' || c == '/' || c == ':';
    });
    if (!valid)
        return fail("Invalid window label \"" + std::string(label) + "\".");
    return {};
}

// A purple rounded square with a white sheet and a teal stripe.
std::vector<std::uint8_t> draw_window_icon() {
    constexpr int size = window_icon_size;
    // Four bytes per pixel, red, green, blue and alpha, row after row from the top. Pixels that
    // are never put stay zero and so fully transparent, which makes the cut corners.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4, 0);
    // Does no bounds check; x and y must lie in 0 to size - 1, as the loops below ensure.
    const auto put = [&](int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        const std::size_t at = (static_cast<std::size_t>(y) * size + x) * 4;
        pixels[at] = r;
        pixels[at + 1] = g;
        pixels[at + 2] = b;
        pixels[at + 3] = 255;
    };
    constexpr int radius = 48;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // dx and dy are the distances past the centre of the nearest corner's circle, and 0
            // between the corners. At (0, 0) both are 48 and 4608 exceeds 48 * 48 = 2304, so the
            // pixel is skipped; on the left edge where dy is 0 the sum is exactly 2304 and the
            // pixel is drawn.
            const int dx = std::max({radius - x, x - (size - 1 - radius), 0});
            const int dy = std::max({radius - y, y - (size - 1 - radius), 0});
            if (dx * dx + dy * dy > radius * radius)
                continue;
            const bool sheet = x >= 72 && x < 184 && y >= 56 && y < 200;
            // The stripe lies within the sheet, so it has to be tested first below or white would
            // cover it.
            const bool stripe = sheet && y >= 176 && y < 188;
            if (stripe) {
                put(x, y, 0x1f, 0xa8, 0x9b);
            } else if (sheet) {
                put(x, y, 0xff, 0xff, 0xff);
            } else {
                put(x, y, 0x4e, 0x35, 0x8a);
            }
        }
    }
    return pixels;
}

// Whole components let the scope check tell apart folders of which one name begins with the other,
// such as booth and booth-photos.
std::vector<std::string> components(const std::filesystem::path& path) {
    std::vector<std::string> parts;
    for (const auto& part : path)
        parts.push_back(part.string());
    return parts;
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
    std::string_view rest = text;
    SemanticVersion version;
    // The build part is cut off first because it may contain a dash: "1.2.3+a-b" has the build
    // "a-b" and no pre-release. Searching for the dash first would split it in the wrong place.
    if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
        version.build = std::string(rest.substr(plus + 1));
        rest = rest.substr(0, plus);
        if (!valid_identifiers(version.build, false)) {
            return fail("Invalid version \"" + std::string(text) + "\".");
        }
    }
    // Only the first dash separates, so "1.2.3-rc-1" gives the pre-release "rc-1". It has to be
    // gone before the dots are searched, as it may hold dots too.
    if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
        version.pre_release = std::string(rest.substr(dash + 1));
        rest = rest.substr(0, dash);
        if (!valid_identifiers(version.pre_release, true)) {
            return fail("Invalid version \"" + std::string(text) + "\".");
        }
    }
    const std::size_t first = rest.find('.');
    const std::size_t second = first == std::string_view::npos ? first : rest.find('.', first + 1);
    if (second == std::string_view::npos)
        return fail("Invalid version \"" + std::string(text) + "\".");
    version.major = TRY(version_number(rest.substr(0, first), text));
    version.minor = TRY(version_number(rest.substr(first + 1, second - first - 1), text));
    version.patch = TRY(version_number(rest.substr(second + 1), text));
    return version;
}

// Nothing is checked here; a malformed version or address shows up as an error from
// create_context.
AppConfig build_config() {
    AppConfig config;
    config.product_name = "CORVANTA Print";
    config.main_executable_name = "corvanta-print-windows";
    config.version = "0.13.14";
    config.identifier = build_settings::identifier;
    config.window = {.label = "main",
                     .content = "index.html",
                     .title = "CORVANTA Print",
                     .width = 1100,
                     .height = 790,
                     .min_width = 920,
                     .min_height = 680};
    config.file_scope = {"$APPDATA/booth/**", "$APPDATA/booth-photos/**"};
    config.frontend_dist = "../dist";
    config.dev_url = "http://localhost:5173";
    config.developer_tools = build_settings::developer_tools;
    config.updater = {
        .endpoints = {build_settings::update_endpoints[0], build_settings::update_endpoints[1]},
        .pubkey = build_settings::update_pubkey,
        .windows_install_mode = "passive"};
    return config;
}

AccessList::AccessList(std::string window_label, std::string origin,
                       std::vector<std::string> operations)
    : window_label_(std::move(window_label)),
      origin_(std::move(origin)),
      operations_(std::move(operations)) {
    // binary_search in granted relies on this order, so the list must stay sorted if it is ever
    // changed.
    std::sort(operations_.begin(), operations_.end());
}

bool AccessList::granted(std::string_view operation, std::string_view window_label,
                         std::string_view origin) const {
    // All three have to match exactly; the right operation from another window or origin is
    // refused.
    return window_label == window_label_ && origin == origin_ &&
           std::binary_search(operations_.begin(), operations_.end(), operation);
}

Result<AppContext> create_context(AppConfig config, AssetTable assets) {
    // All checks come before anything is built, so a caller gets either a complete context or the
    // first error.
    const SemanticVersion version = TRY(parse_semantic_version(config.version));
    TRY(check_dev_url(config.dev_url));
    TRY(check_window_label(config.window.label));
    const std::string origin = std::string(app_scheme) + "://" + std::string(app_host);
    PackageFacts package{.name = config.product_name,
                         .version = version,
                         .package_name = "corvanta-print",
                         .authors = "",
                         .description = ""};
    AccessList access(config.window.label, origin, granted_operations());
    // config is moved here, so package and access had to take their copies of the name and the
    // label above.
    return AppContext{.config = std::move(config),
                      .package = std::move(package),
                      .window_icon = draw_window_icon(),
                      .access = std::move(access),
                      .assets = assets,
                      .origin = origin};
}

auth::CloudSettings build_cloud_settings() {
    // A malformed client id stops the build instead of surfacing at run time.
    static_assert(auth::valid_client_id(build_settings::cloud_client_id));
    return auth::CloudSettings{build_settings::cloud_api_host, build_settings::cloud_web_host,
                               build_settings::cloud_client_id, std::nullopt};
}

Result<std::filesystem::path> resolve_data_folder(std::string_view identifier) {
    // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory rules say.
    const char* data_home = std::getenv("XDG_DATA_HOME");
    // An unset or empty value falls through to HOME. With XDG_DATA_HOME=/srv/data and the
    // identifier "a.b" the result is /srv/data/a.b; with only HOME=/home/u it is
    // /home/u/.local/share/a.b. The folder is not created here.
    if (data_home != nullptr && std::filesystem::path(data_home).is_absolute()) {
        return std::filesystem::path(data_home) / identifier;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || !std::filesystem::path(home).is_absolute()) {
        return fail(
            "Could not find the user's data folder: neither XDG_DATA_HOME nor HOME is set.");
    }
    return std::filesystem::path(home) / ".local" / "share" / identifier;
}

bool in_file_scope(const AppConfig& config, const std::filesystem::path& data_folder,
                   const std::filesystem::path& path) {
    std::error_code error;
    // canonical follows links and removes "..", so a path is judged by where it really leads. It
    // fails for a file that does not exist, which therefore counts as out of scope.
    const auto file = std::filesystem::canonical(path, error);
    if (error)
        return false;
    // The base is resolved as well, or a data folder reached through a link would not match the
    // resolved file.
    const auto base = std::filesystem::canonical(data_folder, error);
    if (error)
        return false;
    const std::vector<std::string> file_parts = components(file);
    for (const std::string& pattern : config.file_scope) {
        // Every pattern is "$APPDATA/<folder>/**": anything below that folder.
        std::string_view folder = pattern;
        if (!folder.starts_with(data_folder_marker) || !folder.ends_with("/**"))
            continue;
        folder =
            folder.substr(data_folder_marker.size(), folder.size() - data_folder_marker.size() - 3);
        // relative_path drops the leading slash; joining an absolute path would replace the base
        // instead of extending it.
        const std::vector<std::string> scope_parts =
            components(base / std::filesystem::path(std::string(folder)).relative_path());
        // The file needs more components than the folder, so the folder itself is out of scope,
        // and equal cannot read past the file's parts. With the base /d, /d/booth/a.png has four
        // parts against three and matches, while /d/booth has only three.
        if (file_parts.size() > scope_parts.size() &&
            std::equal(scope_parts.begin(), scope_parts.end(), file_parts.begin())) {
            return true;
        }
    }
    return false;
}

}  // namespace app
