/*
 * Reads, checks, saves and sums up the magnet queue, which has one JSON file per event. A stored
 * queue is handed out only after check_queue has passed its shape, ids and photo entries; a failed
 * check gives an error and leaves the file as it is. The summary joins the queue with the session
 * records of its batches to list what is not yet submitted.
 */
#include "booth/magnet_queue.hpp"

#include <system_error>

#include "booth/guest_data.hpp"
#include "booth/record_files.hpp"
#include "booth/session_file.hpp"
#include "booth/tree_rules.hpp"
#include "platform/file_folders.hpp"
#include "platform/file_read.hpp"
#include "platform/system_error.hpp"
#include "state/atomic_write.hpp"

namespace booth {

namespace {

constexpr std::size_t kMaxEventIdLength = 100;

// The id becomes a file name in magnet_queue_file. Dots and slashes are refused, so it cannot lead
// into another folder. The alphabet and the limit of 100 bytes match those for event ids in the
// library, and the two should change together.
bool valid_event_id(std::string_view id) {
    if (id.empty() || id.size() > kMaxEventIdLength)
        return false;
    for (const char c : id) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9') && c != '-')
            return false;
    }
    return true;
}

bool is_session_id(const Tree& value) {
    return value.is_string() && valid_session_id(value.get_ref<const std::string&>());
}

// Has the shape check_queue accepts: settings may be null as long as no photo is pending or in
// flight.
Tree empty_queue() {
    return Tree{{"accepted", Tree::object()}, {"batches", Tree::array()},   {"inflight", nullptr},
                {"pending", Tree::array()},   {"photoIds", Tree::object()}, {"settings", nullptr}};
}

bool metadata_readable(const std::filesystem::path& file) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    return !error && std::filesystem::exists(status);
}

// The photo index counts from 0, so 29 is the thirtieth photo. Null guest data passes, as
// validate_guest_data accepts it.
Status check_entry(const Tree& entry) {
    const Tree& path = member(entry, "path");
    if (!path.is_string() || path.get_ref<const std::string&>().empty() ||
        !is_session_id(member(entry, "sessionId")) ||
        !integer_within(member(entry, "photoIndex"), 0, 29))
        return fail("A saved magnet source is invalid. Queue data was preserved for review.");
    return validate_guest_data(member(entry, "guestData"));
}

Status check_queue(const Tree& queue) {
    if (!queue.is_object() || !member(queue, "pending").is_array() ||
        !member(queue, "batches").is_array() || !member(queue, "accepted").is_object() ||
        !member(queue, "photoIds").is_object())
        return fail(
            "Saved magnet queue is invalid. The original file has been preserved for review.");
    // Members are read by key from here on, which relies on the presence and type tests above.
    for (const Tree& batch : queue["batches"]) {
        if (!is_session_id(batch))
            return fail("A saved magnet batch identifier is invalid. Queue data was preserved.");
    }
    const Tree& inflight = member(queue, "inflight");
    const Tree& entries = member(inflight, "entries");
    // A batch in flight needs an id, from which its session folder is found, and at least one
    // photo to lay out.
    if (!inflight.is_null() &&
        (!is_session_id(member(inflight, "id")) || !entries.is_array() || entries.empty()))
        return fail(
            "Saved in-flight magnet sheet is invalid. No photos were removed or resubmitted.");
    const Tree& pending = queue["pending"];
    // An idle queue may lack settings. Once a photo waits, the capacity must be 1 to 100, because
    // without it prepare_magnet_batch could not cut a sheet.
    if ((!pending.empty() || !inflight.is_null()) &&
        !integer_within(member(member(member(queue, "settings"), "magnetSheet"), "capacity"), 1,
                        100))
        return fail(
            "Saved magnet sheet geometry is missing. Original photos and queue data were "
            "preserved.");
    for (const Tree& entry : pending)
        TRY(check_entry(entry));
    if (!inflight.is_null()) {
        for (const Tree& entry : entries)
            TRY(check_entry(entry));
    }
    return {};
}

// A batch record for the summary's jobs, or null when nothing of it is left to print.
Result<Tree> unfinished_batch(const std::filesystem::path& data_dir, const std::string& id) {
    // A failed read ends the whole summary with an error, while a record that is not an object is
    // passed over.
    Tree record = TRY(read_record(TRY(session_file(data_dir, id))));
    if (!record.is_object())
        return Tree();
    Tree& products = record["products"];
    if (!products.is_array())
        return Tree();
    bool unfinished = false;
    // Goes through all products instead of stopping at the first open one, so that each
    // "submitting" status is changed. With "submitted" and "submitting", the second becomes
    // "review" and the record is returned; with "submitted" twice, or no products, the answer is
    // null.
    for (Tree& product : products) {
        // Such a product cannot show that it was submitted, so it keeps the batch in the list.
        if (!product.is_object()) {
            unfinished = true;
            continue;
        }
        Tree& status = product["status"];
        // Changes the copy in memory; nothing is written back to the record on disk.
        if (status == "submitting")
            status = "review";
        unfinished = unfinished || status != "submitted";
    }
    return unfinished ? record : Tree();
}

}  // namespace

Result<std::filesystem::path> magnet_queue_file(const std::filesystem::path& data_dir,
                                                std::string_view event_id) {
    if (!valid_event_id(event_id))
        return fail("Invalid event ID");
    return data_dir / "magnet-queues" / (std::string(event_id) + ".json");
}

Result<Tree> read_magnet_queue(const std::filesystem::path& data_dir, std::string_view event_id) {
    const std::filesystem::path file = TRY(magnet_queue_file(data_dir, event_id));
    if (!metadata_readable(file))
        return empty_queue();
    const platform::FileContent content = platform::read_whole_file(file);
    if (content.error_number != 0)
        return fail(platform::system_error_text(content.error_number));
    Result<Tree> queue = json::parse_tree(content.bytes);
    if (!queue)
        return fail("Saved magnet queue cannot be read; the file was preserved: " + queue.error());
    TRY(check_queue(*queue));
    return queue;
}

// Does not run check_queue, so the caller must pass a queue that keeps its rules, or the next read
// refuses the file.
Status save_magnet_queue(const std::filesystem::path& data_dir, std::string_view event_id,
                         const Tree& queue) {
    const std::filesystem::path file = TRY(magnet_queue_file(data_dir, event_id));
    // The first queue to be saved may find no magnet-queues folder yet.
    TRY(platform::create_folders(file.parent_path()));
    return state::atomic_write(file, json::dump_compact(queue));
}

Result<Tree> magnet_queue_summary(const std::filesystem::path& data_dir, const Tree& queue) {
    Tree jobs = Tree::array();
    for (const Tree& batch : member(queue, "batches")) {
        if (!batch.is_string())
            continue;
        Tree record = TRY(unfinished_batch(data_dir, batch.get<std::string>()));
        if (!record.is_null())
            jobs.push_back(std::move(record));
    }
    const Tree& pending = member(queue, "pending");
    // Photos in flight are not part of the pending number: with 3 pending and 4 in flight it is 3.
    return Tree{{"capacity", member(member(member(queue, "settings"), "magnetSheet"), "capacity")},
                {"jobs", std::move(jobs)},
                {"pending", pending.is_array() ? pending.size() : 0}};
}

}  // namespace booth
