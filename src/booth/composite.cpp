/*
 * Checks photos and stickers, makes a work folder for the job, and passes both lists to the
 * rendering helper as one JSON request. The caller runs check_composite_counts first; composite
 * itself then checks paths and placements but not the counts. Preparation ends before the helper
 * is called, so bad input never starts it.
 */
#include "booth/composite.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "booth/capture_store.hpp"
#include "booth/helper.hpp"
#include "booth/record_files.hpp"
#include "booth/tree_rules.hpp"
#include "platform/file_folders.hpp"
#include "state/ids.hpp"

namespace booth {

namespace {

constexpr std::size_t kMaxPhotos = 30;
constexpr std::size_t kMaxStickers = 30;

// A value that is not a string is treated as an empty path, so it ends in a refusal instead of an
// exception.
Status check_image(const Tree& path, const std::filesystem::path& root) {
    const std::string text = path.is_string() ? path.get<std::string>() : std::string();
    const std::filesystem::path canonical = TRY(canonical_path(text));
    if (!inside_store(canonical, root))
        return fail("Images must be imported into this application");
    return {};
}

// Stickers are judged by their "assetPath" under the same rule as photos, and the first bad image
// ends the check.
Status check_images(const Tree& photos, const Tree& stickers, const std::filesystem::path& root) {
    for (const Tree& photo : photos)
        TRY(check_image(photo, root));
    for (const Tree& sticker : stickers)
        TRY(check_image(member(sticker, "assetPath"), root));
    return {};
}

// "photoIndex" counts from zero: with 3 photos, 0 to 2 pass and 3 fails. The integer test must
// stay ahead of the conversion. Rotation may run a full turn either way.
bool valid_placement(const Tree& sticker, std::size_t photo_count) {
    const Tree& index = member(sticker, "photoIndex");
    return is_integer(index) && index.get<std::uint64_t>() < photo_count &&
           number_within(member(sticker, "x"), 0, 1) && number_within(member(sticker, "y"), 0, 1) &&
           number_within(member(sticker, "width"), 0.05, 0.8) &&
           number_within(member(sticker, "rotation"), -360, 360);
}

Result<std::filesystem::path> prepare(const std::filesystem::path& data_dir, const Tree& photos,
                                      const Tree& stickers) {
    const std::filesystem::path root = TRY(canonical_path(capture_store(data_dir)));
    TRY(check_images(photos, stickers, root));
    for (const Tree& sticker : stickers) {
        if (!valid_placement(sticker, photos.size()))
            return fail("Invalid sticker placement");
    }
    // Created after all checks, so a refused request leaves no empty folder behind. The fresh ID
    // gives each job its own place in the store.
    const std::filesystem::path folder = capture_store(data_dir) / state::unique_id("composite");
    TRY(platform::create_folders(folder));
    return folder;
}

// Exactly these two keys, in this order.
std::string composite_request(const Tree& photos, const Tree& stickers) {
    // Both parts are already serialized JSON, so joining them needs no further escaping; one photo
    // without stickers gives {"photos":["a.jpg"],"stickers":[]}.
    return R"({"photos":)" + json::dump_compact(photos) + R"(,"stickers":)" +
           json::dump_compact(stickers) + "}";
}

}  // namespace

// Photos are required but stickers are not: 30 photos with no sticker pass, 31 photos do not.
Status check_composite_counts(const Tree& photos, const Tree& stickers) {
    if (photos.empty() || photos.size() > kMaxPhotos || stickers.size() > kMaxStickers)
        return fail("Use 1–30 photos and up to 30 stickers");
    return {};
}

// The lists are taken by value so that they live in the coroutine's frame; `runtime` is a
// reference and must outlive the task.
platform::Task<Result<Tree>> composite(platform::AsyncRuntime& runtime,
                                       std::filesystem::path data_dir,
                                       Result<std::filesystem::path> resources, Tree photos,
                                       Tree stickers) {
    Result<std::filesystem::path> folder = prepare(data_dir, photos, stickers);
    if (!folder)
        co_return fail(std::move(folder).error());
    auto compositing =
        booth::helper(runtime, std::move(resources),
                      HelperCall{"composite", *folder, composite_request(photos, stickers)});
    co_return co_await std::move(compositing);
}

}  // namespace booth
