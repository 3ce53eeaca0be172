/*
 * Turns waiting magnet photos into laid-out sheets, one batch at a time. finish_magnet_batches
 * repeats a cycle: prepare_magnet_batch moves photos into the in-flight batch, the queue is saved,
 * lay_out_inflight renders the sheet and writes its session record, then the batch id joins the
 * finished list and the queue is saved again. The saved queue and the record file together tell a
 * later run where to resume, so the order of these writes must be kept.
 */
#include "booth/magnet_batches.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "booth/capture_store.hpp"
#include "booth/helper.hpp"
#include "booth/magnet_queue.hpp"
#include "booth/record_files.hpp"
#include "booth/session_file.hpp"
#include "booth/tree_rules.hpp"
#include "platform/file_folders.hpp"
#include "platform/unicode_lossy.hpp"
#include "state/atomic_write.hpp"
#include "state/ids.hpp"

namespace booth {

namespace {

// A capacity that is not an integer becomes 0, which prepare_magnet_batch takes as no sheet to
// cut.
std::uint64_t sheet_capacity(const Tree& queue) {
    const Tree& capacity = member(member(member(queue, "settings"), "magnetSheet"), "capacity");
    return is_integer(capacity) ? capacity.get<std::uint64_t>() : 0;
}

bool record_exists(const std::filesystem::path& file) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    return !error && std::filesystem::exists(status);
}

// The photo or template image in its canonical form, which must be a file of the capture store.
Status check_stored(const std::string& path, const std::filesystem::path& store,
                    const std::string& unavailable, const char* outside) {
    // Resolved first, because inside_store compares it with a store path that lay_out_inflight has
    // resolved the same way.
    Result<std::filesystem::path> canonical = canonical_path(path);
    if (!canonical)
        return fail(unavailable + canonical.error());
    if (!inside_store(*canonical, store))
        return fail(outside);
    return {};
}

// Runs over the whole batch before anything is rendered: one unavailable original fails the sheet,
// and the batch stays in flight with all its photos.
Status check_originals(const Tree& entries, const std::filesystem::path& store) {
    for (const Tree& entry : entries) {
        const Tree& path = member(entry, "path");
        if (!path.is_string())
            return fail("Invalid queued original");
        TRY(check_stored(path.get_ref<const std::string&>(), store,
                         "A queued original is unavailable; the pending sheet was preserved: ",
                         "Queued originals must remain in application photo storage. No pending "
                         "photo was discarded."));
    }
    return {};
}

// An image is optional, so a path that is empty or not a string passes.
Status check_template_image(const Tree& path, const std::filesystem::path& store) {
    if (!path.is_string() || path.get_ref<const std::string&>().empty())
        return {};
    return check_stored(
        path.get_ref<const std::string&>(), store,
        "A saved template asset is unavailable; the pending sheet was preserved: ",
        "Saved magnet template assets must remain in application storage. Queue data was "
        "preserved.");
}

Status check_template_images(const Tree& magnet_template, const std::filesystem::path& store) {
    TRY(check_template_image(member(magnet_template, "backgroundPath"), store));
    const Tree& layers = member(magnet_template, "layers");
    if (!layers.is_array())
        return {};
    for (const Tree& layer : layers)
        TRY(check_template_image(member(layer, "assetPath"), store));
    return {};
}

// The request of one sheet: the queue's settings with the batch's photos and their guests.
Tree batch_request(const Tree& settings, const Tree& entries) {
    // Starts from a copy of the settings: members not named below go to the helper as saved, while
    // those named below replace saved ones.
    Tree request = settings.is_object() ? settings : Tree::object();
    request["mode"] = "magnets";
    request["deferMagnets"] = false;
    request["generateGIF"] = false;
    // The two arrays run in step: photoGuestData[2] belongs to photos[2].
    Tree photos = Tree::array();
    Tree guests = Tree::array();
    for (const Tree& entry : entries) {
        photos.push_back(member(entry, "path"));
        guests.push_back(member(entry, "guestData"));
    }
    request["photos"] = std::move(photos);
    request["photoGuestData"] = std::move(guests);
    // A sheet can mix photos from several sessions, so guest data goes with each photo and none is
    // set for the sheet as a whole.
    request["guestData"] = nullptr;
    return request;
}

Result<Tree> batch_record(Tree answer, const Tree& request, const Tree& inflight,
                          const std::string& event_id) {
    // Without products the sheet cannot be printed; the batch stays in flight for the next call.
    if (!answer.is_object() || !member(answer, "products").is_array())
        return fail("Windows layout failed.");
    // The members set here replace any of the same name in the helper's answer. The id comes from
    // the queue, because the record's own path is built from that id.
    answer["id"] = member(inflight, "id");
    answer["rootSessionId"] = member(inflight, "id");
    answer["eventId"] = event_id;
    answer["eventName"] = member(request, "eventName");
    answer["photos"] = member(request, "photos");
    answer["sourcePhotos"] = member(inflight, "entries");
    answer["createdAt"] = state::now_ms();
    answer["magnetBatch"] = true;
    // Puts the queue's preset and copy count on the sheet's products; a product that is not an
    // object stays as it came.
    for (Tree& product : answer["products"]) {
        if (!product.is_object())
            continue;
        product["assignedPresetId"] = member(request, "magnetPreset");
        product["assignedCopies"] = member(request, "magnetCopies");
    }
    return answer;
}

// Lays out the batch in flight and writes its record, unless an earlier run already did.
platform::Task<Status> lay_out_inflight(platform::AsyncRuntime& runtime,
                                        const std::filesystem::path& data_dir,
                                        const Result<std::filesystem::path>& resources,
                                        const std::string& event_id, const Tree& queue) {
    const Tree& inflight = member(queue, "inflight");
    const Tree& id = member(inflight, "id");
    if (!id.is_string())
        co_return fail("Invalid pending sheet");
    // The id was fixed when the batch was cut and saved with the queue, so a retry works in the
    // same folder as the run it repeats.
    Result<std::filesystem::path> record_file =
        session_file(data_dir, id.get_ref<const std::string&>());
    if (!record_file)
        co_return fail(std::move(record_file).error());
    const std::filesystem::path folder = record_file->parent_path();
    // The folder must exist before input.json and the record can be written into it.
    if (Status created = platform::create_folders(folder); !created)
        co_return created;
    // A record on disk means an earlier run finished the layout but stopped before the queue was
    // saved. Success is answered without rendering again, and the caller goes on to complete the
    // queue.
    if (record_exists(*record_file))
        co_return Status{};
    Result<std::filesystem::path> store = canonical_path(capture_store(data_dir));
    if (!store)
        co_return fail("Queued originals are unavailable; queue data was preserved: " +
                       store.error());
    const Tree& entries = member(inflight, "entries");
    if (Status checked = check_originals(entries, *store); !checked)
        co_return checked;
    const Tree request = batch_request(member(queue, "settings"), entries);
    if (Status checked = check_template_images(member(request, "magnetTemplate"), *store); !checked)
        co_return checked;
    const std::filesystem::path input = folder / "input.json";
    if (Status stored = state::atomic_write(input, json::dump_compact(request)); !stored)
        co_return stored;
    auto rendering = booth::helper(runtime, resources,
                                   HelperCall{"render", folder, platform::lossy_path_text(input)});
    CO_TRY(answer, rendering);
    Result<Tree> record = batch_record(std::move(answer).take(), request, inflight, event_id);
    if (!record)
        co_return fail(std::move(record).error());
    // This must stay the last step, because the record's existence marks the layout as done. If it
    // were written earlier, a failed rendering would be skipped on the next run.
    co_return state::atomic_write(*record_file, json::dump_compact(*record));
}

}  // namespace

// With a batch already in flight nothing moves, since a second one would overwrite the first and
// lose its photos.
bool prepare_magnet_batch(Tree& queue, bool flush) {
    if (!member(queue, "inflight").is_null())
        return true;
    const std::uint64_t capacity = sheet_capacity(queue);
    const Tree& pending = member(queue, "pending");
    if (!pending.is_array() || capacity == 0 || pending.empty())
        return false;
    // With capacity 4 and 3 photos pending, this waits for a fourth photo unless flush is set.
    if (!flush && pending.size() < capacity)
        return false;
    // At least 1, as neither number is 0 here, so each round shortens the pending list and the
    // loop in finish_magnet_batches comes to an end.
    const auto taken =
        static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(pending.size(), capacity));
    Tree& queued = queue["pending"];
    // Copies the photos at the front before erasing them, so their order is kept and the rest stay
    // pending.
    Tree entries(queued.begin(), queued.begin() + taken);
    queued.erase(queued.begin(), queued.begin() + taken);
    queue["inflight"] = Tree{{"entries", std::move(entries)}, {"id", state::unique_id("booth")}};
    return true;
}

// The strings, paths and queue are taken by value, so they live in the coroutine's frame while it
// is suspended. With capacity 4 and 10 photos pending, a call without flush makes two sheets and
// leaves 2 photos; with flush it makes a third sheet of 2.
platform::Task<Result<Tree>> finish_magnet_batches(platform::AsyncRuntime& runtime,
                                                   std::filesystem::path data_dir,
                                                   Result<std::filesystem::path> resources,
                                                   std::string event_id, Tree queue, bool flush) {
    for (;;) {
        // A queue that arrives with a batch in flight skips this, so an interrupted batch is
        // finished before a new one is cut.
        if (member(queue, "inflight").is_null()) {
            if (!prepare_magnet_batch(queue, flush))
                co_return queue;
            if (Status saved = save_magnet_queue(data_dir, event_id, queue); !saved)
                co_return fail(std::move(saved).error());
        }
        // The task refers to this frame's queue, so the queue must not change until the task is
        // done. If the layout fails, the saved file still has the batch in flight for the next
        // call.
        auto laying_out = lay_out_inflight(runtime, data_dir, resources, event_id, queue);
        CO_TRY(laid_out, laying_out);
        // The id has to be copied out before the next statement clears the batch.
        queue["batches"].push_back(queue["inflight"]["id"]);
        queue["inflight"] = nullptr;
        // If this save fails, the file still shows the batch in flight; the next call finds its
        // record and does not render it again.
        if (Status saved = save_magnet_queue(data_dir, event_id, queue); !saved)
            co_return fail(std::move(saved).error());
    }
}

}  // namespace booth
