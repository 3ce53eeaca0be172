#include "updates/updater.hpp"

#include <cerrno>

#include "json/tree.hpp"
#include "platform/file_read.hpp"
#include "platform/https_download.hpp"
#include "platform/system_error.hpp"
#include "updates/semantic_version.hpp"
#include "updates/verify.hpp"
#include "updates/windows_update.hpp"

namespace updates {

namespace {

// Below 1 KiB/s over the settings' stall time the download counts as stalled.
constexpr long kStallBytesPerSecond = 1024;

bool two_digits(std::string_view text, std::size_t at, int low, int high) {
    if (at + 2 > text.size() || text[at] < '0' || text[at] > '9' || text[at + 1] < '0' ||
        text[at + 1] > '9')
        return false;
    const int value = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return value >= low && value <= high;
}

// RFC 3339: 2025-06-01T12:00:00Z, fractions and a ±hh:mm offset allowed.
bool is_rfc3339(std::string_view text) {
    if (text.size() < 20 || !two_digits(text, 0, 0, 99) || !two_digits(text, 2, 0, 99) ||
        text[4] != '-' || !two_digits(text, 5, 1, 12) || text[7] != '-' ||
        !two_digits(text, 8, 1, 31) || (text[10] != 'T' && text[10] != 't' && text[10] != ' ') ||
        !two_digits(text, 11, 0, 23) || text[13] != ':' || !two_digits(text, 14, 0, 59) ||
        text[16] != ':' || !two_digits(text, 17, 0, 60))
        return false;
    std::size_t at = 19;
    if (text[at] == '.') {
        const std::size_t digits = text.find_first_not_of("0123456789", at + 1);
        if (digits == at + 1 || digits == std::string_view::npos)
            return false;
        at = digits;
    }
    const std::string_view zone = text.substr(at);
    if (zone == "Z" || zone == "z")
        return true;
    return zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && two_digits(zone, 1, 0, 23) &&
           zone[3] == ':' && two_digits(zone, 4, 0, 59);
}

const json::Tree* member(const json::Tree& object, std::string_view key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

Result<std::string> text_member(const json::Tree& object, std::string_view key) {
    const json::Tree* value = member(object, key);
    if (!value || !value->is_string())
        return fail("the manifest has no text \"" + std::string(key) + "\"");
    return value->get<std::string>();
}

// "url" and "signature" under the platform key, or beside "version".
const json::Tree& installer_entry(const json::Tree& manifest) {
    const json::Tree* platforms = member(manifest, "platforms");
    if (platforms && platforms->is_object()) {
        if (const json::Tree* entry = member(*platforms, windows_update::platform_key))
            return *entry;
    }
    return manifest;
}

}  // namespace

Result<std::optional<UpdateDescription>> read_manifest(std::string_view body,
                                                       std::string_view current_version) {
    const json::Tree manifest = TRY(json::parse_tree(body));
    if (!manifest.is_object())
        return fail("the manifest is not an object");
    const std::string version_text = TRY(text_member(manifest, "version"));
    const auto version = parse_version(version_text);
    const auto current = parse_version(current_version);
    if (!version || !current)
        return fail("the manifest's version is not a semantic version");
    const json::Tree* notes = member(manifest, "notes");
    if (notes && !notes->is_string() && !notes->is_null())
        return fail("the manifest's notes are not text");
    if (const json::Tree* date = member(manifest, "pub_date"); date && !date->is_null()) {
        if (!date->is_string() || !is_rfc3339(date->get_ref<const std::string&>()))
            return fail("the manifest's date does not parse");
    }
    if (compare_versions(*version, *current) <= 0)
        return std::optional<UpdateDescription>();
    const json::Tree& entry = installer_entry(manifest);
    if (!entry.is_object())
        return fail("the manifest names no installer for this platform");
    const std::string url_text = TRY(text_member(entry, "url"));
    const platform::ParsedUrl url = TRY(platform::parse_url(url_text));
    return std::optional<UpdateDescription>(UpdateDescription{
        version_text, url.text, url.scheme, TRY(text_member(entry, "signature"))});
}

Result<Updater> Updater::build(UpdateSettings settings, std::chrono::seconds timeout) {
    for (const std::string& endpoint : settings.endpoints) {
        const auto url = platform::parse_url(endpoint);
        if (!url || url->scheme != "https")
            return fail("The update endpoint must use HTTPS: " + endpoint);
    }
    if (settings.ca_file) {
        const platform::FileContent head = platform::read_file_head(*settings.ca_file, 1);
        if (head.error_number != 0)
            return fail("Could not read the update certificates: " +
                        platform::system_error_text(head.error_number));
    }
    return Updater(std::move(settings), timeout);
}

Result<std::optional<UpdateDescription>> Updater::check(const std::atomic<bool>* stop) const {
    std::string last_failure = "no update endpoint is configured";
    for (const std::string& endpoint : settings_.endpoints) {
        platform::HttpsRequest request{.url = endpoint,
                                       .ca_file = settings_.ca_file,
                                       .headers = {"Accept: application/json"},
                                       .timeout = timeout_,
                                       .max_bytes = max_manifest_bytes,
                                       .stop = stop};
        auto body = platform::https_get(request);
        if (!body) {
            last_failure = std::move(body).error();
            continue;
        }
        auto offer = read_manifest(*body, settings_.current_version);
        if (offer)
            return offer;
        last_failure = std::move(offer).error();
    }
    return fail(std::move(last_failure));
}

platform::HttpsRequest Updater::installer_request(const UpdateDescription& update,
                                                  const ChunkCallback& on_chunk,
                                                  const std::atomic<bool>* stop) const {
    return {.url = update.url,
            .ca_file = settings_.ca_file,
            .headers = {"Accept: application/octet-stream"},
            .max_bytes = max_installer_bytes,
            .stall_bytes_per_second = kStallBytesPerSecond,
            .stall_seconds = static_cast<long>(settings_.download_stall.count()),
            .stop = stop,
            .on_chunk = on_chunk};
}

Result<std::string> Updater::download(const UpdateDescription& update,
                                      const ChunkCallback& on_chunk,
                                      const std::atomic<bool>* stop) const {
    const platform::HttpsRequest request = installer_request(update, on_chunk, stop);
    std::string bytes = TRY(platform::https_get(request));
    // Without a key the signature test is left to the caller, which refuses the channel.
    if (settings_.pubkey)
        TRY(verify_signature({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                             update.signature, *settings_.pubkey));
    return bytes;
}

}  // namespace updates
