/*
 * Has the helper lay out a set of photos and stores the result as a session record. The settings
 * are checked and the session id chosen before anything is written; then the folder and
 * "input.json" are made, the helper runs on that input, and its answer is completed with the
 * session's own fields. The id decides where this happens: a matching capture session is continued
 * in its own folder, otherwise a new folder is used.
 */
#include "booth/render.hpp"

#include <string>
#include <utility>

#include "booth/capture_store.hpp"
#include "booth/guest_data.hpp"
#include "booth/helper.hpp"
#include "booth/record_files.hpp"
#include "booth/session_file.hpp"
#include "booth/tree_rules.hpp"
#include "platform/file_folders.hpp"
#include "platform/unicode_lossy.hpp"
#include "state/atomic_write.hpp"
#include "state/ids.hpp"

namespace booth {

namespace {

constexpr std::size_t kMaxPhotos = 30;

// One photo that is no text, cannot be resolved or lies outside the root refuses the whole
// request.
Status check_photos(const Tree& photos, const std::filesystem::path& root) {
    for (const Tree& photo : photos) {
        if (!photo.is_string())
            return fail("Invalid photo");
        const std::filesystem::path canonical =
            TRY(canonical_path(photo.get_ref<const std::string&>()));
        if (!inside_store(canonical, root))
            return fail("Photo is outside this application's captured artwork");
    }
    return {};
}

// An image path of a template; values that are no text, or empty, name no image.
Status check_image(const Tree& path, const std::filesystem::path& root, const char* outside) {
    if (!path.is_string() || path.get_ref<const std::string&>().empty())
        return {};
    const std::filesystem::path canonical = TRY(canonical_path(path.get_ref<const std::string&>()));
    if (!inside_store(canonical, root))
        return fail(outside);
    return {};
}

// Layers are optional and walked only when they are an array; the background is checked either
// way. Both template kinds go through here, so they follow the same rule.
Status check_template_images(const Tree& page_template, const std::filesystem::path& root) {
    const Tree& layers = member(page_template, "layers");
    if (layers.is_array()) {
        for (const Tree& layer : layers)
            TRY(check_image(member(layer, "assetPath"), root,
                            "Layer images must be imported into this application"));
    }
    return check_image(member(page_template, "backgroundPath"), root,
                       "Template background must be imported into this application");
}

Status check_request(const Tree& settings, const std::filesystem::path& data_dir) {
    TRY(validate_guest_data(member(settings, "guestData")));
    const Tree& photos = member(settings, "photos");
    // The array test has to come before the count: no array gives "No photos selected", while an
    // empty array or 31 photos gives the 1–30 text.
    if (!photos.is_array())
        return fail("No photos selected");
    if (photos.empty() || photos.size() > kMaxPhotos)
        return fail("Choose 1–30 photos");
    // Resolved once and shared, so photos, layers and backgrounds are all compared with the same
    // root.
    const std::filesystem::path root = TRY(canonical_path(capture_store(data_dir)));
    TRY(check_photos(photos, root));
    TRY(check_template_images(member(settings, "boothTemplate"), root));
    return check_template_images(member(settings, "magnetTemplate"), root);
}

// The id of the session to write: the capture session when it still matches, else a new one.
Result<std::string> session_id(const Tree& settings, const std::filesystem::path& data_dir) {
    // Without a text here the layout gets a new session. A text that names an unreadable or
    // unsuitable capture is an error and does not fall back to a new id.
    const Tree& capture_id = member(settings, "captureSessionId");
    if (!capture_id.is_string())
        return state::unique_id("booth");
    const std::string& id = capture_id.get_ref<const std::string&>();
    const std::filesystem::path file = TRY(session_file(data_dir, id));
    const Tree capture = TRY(read_record(file));
    // The capture must be marked "captureOnly", not yet accepted, and hold the same photos and
    // event. The photo lists are compared whole, so the same photos in another order do not match.
    if (!is_on(member(capture, "captureOnly")) || is_on(member(capture, "accepted")) ||
        member(capture, "photos") != member(settings, "photos") ||
        member(capture, "eventId") != member(settings, "eventId"))
        return fail("Capture session no longer matches these photos or event");
    return id;
}

// A null answer counts as an empty object, so the session still gets a record. The fields set
// below replace any of the same name in the answer; its other fields are kept.
Result<Tree> session_record(Tree answer, const Tree& settings, const std::string& id) {
    if (answer.is_null())
        answer = Tree::object();
    // The record could not be completed; "input.json" stays for a look at what was asked.
    if (!answer.is_object())
        return fail("Windows layout failed.");
    answer["id"] = id;
    // The session is its own root, so the print budget counts its sheets under its own id.
    answer["rootSessionId"] = id;
    answer["eventId"] = member(settings, "eventId");
    answer["eventName"] = member(settings, "eventName");
    answer["guestData"] = member(settings, "guestData");
    answer["photos"] = member(settings, "photos");
    answer["createdAt"] = state::now_ms();
    return answer;
}

}  // namespace

platform::Task<Result<Tree>> render(platform::AsyncRuntime& runtime, std::filesystem::path data_dir,
                                    Result<std::filesystem::path> resources, Tree settings) {
    if (Status checked = check_request(settings, data_dir); !checked)
        co_return fail(std::move(checked).error());
    // Has to run before the record is written at the end, because a continued capture is read from
    // that same file.
    Result<std::string> id = session_id(settings, data_dir);
    if (!id)
        co_return fail(std::move(id).error());
    // value() holds for a continued capture because session_id has already passed that id through
    // session_file; for a new one it relies on the ids unique_id makes.
    const std::filesystem::path record_file = session_file(data_dir, *id).value();
    const std::filesystem::path folder = record_file.parent_path();
    if (Status created = platform::create_folders(folder); !created)
        co_return fail(std::move(created).error());
    const std::filesystem::path input = folder / "input.json";
    // The helper is given the path of this file, not its content, so it must be stored before the
    // run starts.
    if (Status stored = state::atomic_write(input, json::dump_compact(settings)); !stored)
        co_return fail(std::move(stored).error());

    auto rendering = booth::helper(runtime, std::move(resources),
                                   HelperCall{"render", folder, platform::lossy_path_text(input)});
    CO_TRY(answer, rendering);
    Result<Tree> record = session_record(std::move(answer).take(), settings, *id);
    if (!record)
        co_return record;
    // Written last, and for a continued capture it takes the place of the capture's record. When
    // the helper fails, this step is not reached.
    if (Status written = state::atomic_write(record_file, json::dump_compact(*record)); !written)
        co_return fail(std::move(written).error());
    co_return record;
}

}  // namespace booth
