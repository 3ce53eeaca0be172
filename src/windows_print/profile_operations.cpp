/*
 * Answers two questions about ICC profiles: whether a given file can be the destination of the RGB
 * conversion, and where the standard sRGB profile lies. Inspection opens the profile, reads its
 * fixed-size header, takes the class and colour space from it and finally tries to build a
 * transform. A profile that fails the suitability tests still gives a successful reply carrying
 * the reason.
 */
#include "windows_print/profile_operations.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>

#include "native/records/engine_reply.hpp"
#include "platform/file_read.hpp"
#include "platform/system_error.hpp"
#include "platform/unicode_lossy.hpp"
#include "platform/unicode_text.hpp"
#include "windows_print/color_transform.hpp"

namespace windows_print {
namespace {

constexpr std::size_t icc_header_bytes = 128;

// The fields read lie in the header: reading more of a file of any size would change nothing.
Result<std::string> read_header(const std::string& path) {
    platform::FileContent header = platform::read_file_head(path, icc_header_bytes);
    if (header.error_number != 0)
        return fail(platform::system_error_text(header.error_number));
    return std::move(header.bytes);
}

// A path ending in a slash has an empty last component and gives an empty name, just as "." and
// ".." do.
std::string file_name(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    return name == "." || name == ".." ? std::string() : name;
}

// Runs from cheap to costly: two header fields first, then a real transform. The first test that
// fails supplies the reason, and no value means the profile is usable.
std::optional<std::string> incompatibility(const native::NativeProfile& profile,
                                           const std::string& path) {
    if (profile.color_space != "RGB")
        return "Windows output conversion currently supports RGB ICC profiles only.";
    const std::string& device_class = profile.device_class;
    if (device_class != "prtr" && device_class != "mntr" && device_class != "scnr" &&
        device_class != "spac") {
        return "This profile class is not an RGB conversion destination.";
    }
    // Header fields can look right while the profile's contents cannot be used, so a transform is
    // built as the last test. Its error text becomes the reason.
    auto test = transform(path, static_cast<int>(color::RenderingIntent::Perceptual));
    if (!test)
        return std::move(test).error();
    return std::nullopt;  // the test transform is released here
}

}  // namespace

Result<json::Tree> inspect_profile(const json::Tree& payload) {
    const auto found = payload.is_object() ? payload.find("profilePath") : payload.end();
    if (found == payload.end() || !found->is_string())
        return fail("ICC path missing.");
    const std::string path = found->get<std::string>();
    const platform::ColorProfile profile = TRY(open_profile(path));
    const std::string header = TRY(read_header(path));
    // This check must come before the substr calls below, which throw when their start lies past
    // the end of the string.
    if (header.size() < icc_header_bytes)
        return fail("The ICC header is incomplete.");

    native::NativeProfile answer;
    answer.name = file_name(path);
    // Bytes 16 to 19 hold the colour space padded with spaces, so "RGB " has to be trimmed to
    // match "RGB". The class in bytes 12 to 15 is compared with all four characters and stays
    // untrimmed.
    answer.color_space =
        std::string(platform::trim_white_space(platform::lossy_utf8(header.substr(16, 4))));
    answer.device_class = platform::lossy_utf8(header.substr(12, 4));
    // Reads the colour space and class from the answer, so both must be filled in before this
    // call.
    answer.incompatibility_reason = incompatibility(answer, path);
    answer.usable_for_printing = !answer.incompatibility_reason;
    return native::engine_reply::inspect_profile(std::move(answer));
}

Result<json::Tree> profile_paths() {
    // Either a missing profile or a reply that cannot be built for its path leads to the empty
    // list below.
    if (auto path = srgb_profile()) {
        if (auto reply = native::engine_reply::profile_paths({path->string()}))
            return reply;
    }
    return native::engine_reply::profile_paths({});
}

}  // namespace windows_print
