/*
 * Turns settings trees into checked requests for the helper and, for video, into a stored session
 * record. A photo call makes its work folder first, then either lets the user pick images or
 * builds a capture request; both ways end in the helper, whose answer is returned. The action and
 * count, and the video settings, are checked by functions that the coroutines do not call, so
 * callers have to run them beforehand.
 */
#include "booth/photo_requests.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "booth/capture_store.hpp"
#include "booth/helper.hpp"
#include "booth/record_files.hpp"
#include "booth/session_file.hpp"
#include "booth/tree_rules.hpp"
#include "platform/file_folders.hpp"
#include "state/atomic_write.hpp"
#include "state/ids.hpp"
#include "windows_booth/media_dialogs.hpp"

namespace booth {

namespace {

constexpr std::size_t kMaxPhotos = 30;
constexpr std::array<std::string_view, 6> kFilters{"original", "mono",     "sepia",
                                                   "vintage",  "contrast", "custom"};
// Settings that may each name an effect file of a video; check_video_settings looks at them in
// this order and stops at the first one refused.
constexpr std::array<const char*, 7> kVideoEffects{
    "soundtrackPath",  "videoOverlayPath", "customLUTPath",      "animatedOverlayPath",
    "beforeVideoPath", "afterVideoPath",   "greenBackgroundPath"};

// A non-negative integer setting; anything else takes the default.
std::uint64_t integer_or(const Tree& value, std::uint64_t fallback) {
    return is_integer(value) ? value.get<std::uint64_t>() : fallback;
}

// Both ends belong to the range: with 1 and 30, the value 30 passes and 31 does not.
bool within(std::uint64_t value, std::uint64_t low, std::uint64_t high) {
    return value >= low && value <= high;
}

// The resolved file of an effect setting must lie in the resolved capture store.
Result<bool> stored_effect(const std::filesystem::path& data_dir, const std::string& path,
                           bool must_be_file) {
    // A path that cannot be resolved comes back as an error with its own text, apart from the
    // answer false, which the callers turn into their "Import …" texts.
    const std::filesystem::path root = TRY(canonical_path(capture_store(data_dir)));
    const std::filesystem::path file = TRY(canonical_path(path));
    return must_be_file ? inside_store(file, root) : path_below(file, root);
}

// The background is required while the green screen is on, so a value that is no text is refused.
// The custom filter is optional: no text or an empty one means there is none to check.
Status check_effects(const std::filesystem::path& data_dir, const Tree& settings) {
    if (is_on(member(settings, "greenScreen"))) {
        const Tree& background = member(settings, "greenBackgroundPath");
        if (!background.is_string())
            return fail("Choose a green-screen background");
        if (!TRY(stored_effect(data_dir, background.get<std::string>(), true)))
            return fail("Import the green-screen background first");
    }
    const Tree& lut = member(settings, "customLUTPath");
    if (lut.is_string() && !lut.get_ref<const std::string&>().empty() &&
        !TRY(stored_effect(data_dir, lut.get<std::string>(), false)))
        return fail("Import the custom filter first");
    return {};
}

// A value that is no text falls back to "original", but an unknown text is refused rather than
// replaced. The comparison is exact, so "mono" passes and "Mono" gives "Invalid camera settings".
Result<std::string> checked_filter(const Tree& settings) {
    const Tree& filter = member(settings, "filter");
    if (!filter.is_string())
        return std::string("original");
    const std::string& name = filter.get_ref<const std::string&>();
    if (std::find(kFilters.begin(), kFilters.end(), name) == kFilters.end())
        return fail("Invalid camera settings");
    return name;
}

// The path travels as a text value, which take_photos turns back into a path.
Result<Tree> new_work_folder(const std::filesystem::path& data_dir) {
    const std::filesystem::path folder = capture_store(data_dir) / state::unique_id("capture");
    TRY(platform::create_folders(folder));
    return Tree(folder.string());
}

// Runs the dialog, the check of the picked files and the helper in turn, stopping at the first
// failure. The helper receives the paths as one compact JSON object under "paths", with the work
// folder beside it.
platform::Task<Result<Tree>> import_photos(platform::AsyncRuntime& runtime,
                                           std::shared_ptr<platform::SystemDialogs> dialogs,
                                           Result<std::filesystem::path> resources,
                                           std::filesystem::path work) {
    auto picking = windows_booth::pick_files(
        runtime, std::move(dialogs), {"Images", {"png", "jpg", "jpeg", "webp", "bmp", "avif"}});
    CO_TRY(picked, picking);
    // A dialog that ends without a value is a cancel; a value holding no files, or more than 30,
    // is a wrong count and gets the other text.
    if (!picked->has_value())
        co_return fail("Import cancelled.");
    if ((*picked)->empty() || (*picked)->size() > kMaxPhotos)
        co_return fail("Choose 1–30 images.");
    Result<std::vector<std::string>> paths = windows_booth::pick_images(**picked);
    if (!paths)
        co_return fail(std::move(paths).error());
    auto importing =
        booth::helper(runtime, std::move(resources),
                      HelperCall{"import", work, json::dump_compact(Tree{{"paths", *paths}})});
    co_return co_await std::move(importing);
}

}  // namespace

// A default-made request has an empty action and a count of 0, so it fails here. Counts 1 and 30
// pass, 31 does not.
Status check_photo_request(const PhotoRequest& request) {
    const bool known = request.action == "demo" || request.action == "event" ||
                       request.action == "import" || request.action == "capture";
    if (!known || request.count < 1 || request.count > kMaxPhotos)
        return fail("Invalid capture request");
    return {};
}

// Checks run in a fixed order (countdown, camera numbers, filter, effect files, GIF delay) and the
// first failure gives the error text. The result is built only after all of them pass.
Result<Tree> capture_request(const std::filesystem::path& data_dir, const PhotoRequest& request) {
    const std::uint32_t countdown = request.countdown.value_or(3);
    if (!within(countdown, 1, 30))
        return fail("Countdown must be 1–30 seconds");
    const Tree& settings = request.settings;
    // Falls back to the countdown checked just above: a countdown of 5 without this setting gives
    // 5 here too, not 3.
    const std::uint64_t next = integer_or(member(settings, "nextCountdown"), countdown);
    const std::uint64_t review = integer_or(member(settings, "reviewSeconds"), 1);
    const std::uint64_t rotation = integer_or(member(settings, "rotation"), 0);
    // Only these four exact values pass, so 45 and 360 are refused; a setting that is no
    // non-negative integer has already become 0.
    const bool right_angle = rotation == 0 || rotation == 90 || rotation == 180 || rotation == 270;
    if (!within(next, 1, 30) || !within(review, 0, 10) || !right_angle)
        return fail("Invalid camera settings");
    const std::string filter = TRY(checked_filter(settings));
    TRY(check_effects(data_dir, settings));
    // 0 is the default and is allowed although it lies outside the range: 0 and 50 pass, 49 fails.
    const std::uint64_t gif_delay = integer_or(member(settings, "gifDelayMs"), 0);
    if (gif_delay != 0 && !within(gif_delay, 50, 3000))
        return fail("GIF frame delay must be 50–3000 ms");
    const Tree& camera = member(settings, "cameraId");
    Tree capture{{"cameraId", camera.is_string() ? camera : Tree("")},
                 {"count", request.count},
                 {"countdown", countdown},
                 {"filter", filter},
                 {"gifDelayMs", gif_delay},
                 {"mirror", is_on(member(settings, "mirror"))},
                 {"nextCountdown", next},
                 {"reviewSeconds", review},
                 {"rotation", rotation}};
    // Unlike the values above, these are passed on as given, with no default applied here.
    for (const char* key :
         {"customLUTPath", "digitalZoom", "exposureEV", "greenBackgroundPath", "greenScreen",
          "keyColor", "keySmoothness", "keyTolerance", "softening", "temperature", "tint"})
        capture[key] = member(settings, key);
    return capture;
}

// The dialogs are used by an import alone. Every other action goes through capture_request, and
// its text names the helper's job unchanged.
platform::Task<Result<Tree>> take_photos(platform::AsyncRuntime& runtime,
                                         std::shared_ptr<platform::SystemDialogs> dialogs,
                                         std::filesystem::path data_dir,
                                         Result<std::filesystem::path> resources,
                                         PhotoRequest request) {
    // Made at every call, also when a later check fails.
    Result<Tree> work = new_work_folder(data_dir);
    if (!work)
        co_return fail(std::move(work).error());
    const std::filesystem::path folder = work->get<std::string>();
    // Leaves before capture_request, so the settings, the countdown and the count have no effect
    // on an import; the number of photos comes from the files picked.
    if (request.action == "import") {
        auto importing = import_photos(runtime, std::move(dialogs), std::move(resources), folder);
        co_return co_await std::move(importing);
    }
    Result<Tree> capture = capture_request(data_dir, request);
    if (!capture)
        co_return fail(std::move(capture).error());
    auto taking = booth::helper(runtime, std::move(resources),
                                HelperCall{request.action, folder, json::dump_compact(*capture)});
    co_return co_await std::move(taking);
}

// Missing values read as 15 seconds and a countdown of 3, which pass, while 0 fails for either.
// These defaults serve the check alone: record_video hands the settings to the helper without
// filling them in.
Status check_video_settings(const std::filesystem::path& data_dir, const Tree& settings) {
    const std::uint64_t seconds = integer_or(member(settings, "videoSeconds"), 15);
    const std::uint64_t countdown = integer_or(member(settings, "countdown"), 3);
    if (!within(seconds, 1, 60) || !within(countdown, 1, 30))
        return fail("Video duration must be 1–60 seconds");
    for (const char* key : kVideoEffects) {
        const Tree& path = member(settings, key);
        if (path.is_string() && !path.get_ref<const std::string&>().empty() &&
            !TRY(stored_effect(data_dir, path.get<std::string>(), true)))
            return fail("Import video effects into this application first");
    }
    return {};
}

platform::Task<Result<Tree>> record_video(platform::AsyncRuntime& runtime,
                                          std::filesystem::path data_dir,
                                          Result<std::filesystem::path> resources, Tree settings,
                                          Tree guest_data) {
    // The id is made here rather than taken from the settings, and value() below relies on
    // session_file accepting what unique_id makes.
    const std::string id = state::unique_id("booth");
    const std::filesystem::path file = session_file(data_dir, id).value();
    // The folder has to exist before the helper starts, as it is given to the helper and later
    // holds the record.
    if (Status made = platform::create_folders(file.parent_path()); !made)
        co_return fail(std::move(made).error());
    auto recording =
        booth::helper(runtime, std::move(resources),
                      HelperCall{"video", file.parent_path(), json::dump_compact(settings)});
    // A failed run returns here, before the record is written, so the new folder stays behind
    // without one.
    CO_TRY(answer, recording);
    // A new session is its own root, so both ids are equal. With "products" empty it adds no
    // sheets to the print budget, and the helper's answer becomes the single entry of "media".
    Tree record{{"id", id},
                {"rootSessionId", id},
                {"eventId", member(settings, "eventId")},
                {"eventName", member(settings, "eventName")},
                {"createdAt", state::now_ms()},
                {"guestData", std::move(guest_data)},
                {"products", Tree::array()},
                {"photos", Tree::array()},
                {"media", Tree::array({std::move(answer).take()})}};
    // Written last, so a record on disk means that the helper's run succeeded; the caller gets the
    // same values that were stored.
    if (Status written = state::atomic_write(file, json::dump_compact(record)); !written)
        co_return fail(std::move(written).error());
    co_return record;
}

}  // namespace booth
