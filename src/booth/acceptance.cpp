/*
 * Accepts a finished session: its photos go into the event's magnet queue, the session file is
 * marked accepted, and the waiting photos are handed on to be laid out in batches. Strip sessions
 * and reprints are just marked. The queue is saved before the session file, and its own "accepted"
 * map makes a repeated call harmless to the queue's photos. The answer pairs a queue summary with
 * the session.
 */
#include "booth/acceptance.hpp"

#include <utility>

#include "booth/magnet_batches.hpp"
#include "booth/magnet_queue.hpp"
#include "booth/record_files.hpp"
#include "booth/session_file.hpp"
#include "booth/tree_rules.hpp"
#include "state/atomic_write.hpp"

namespace booth {

namespace {

using json::Tree;

// A strip session, or a reprint, prints on its own and leaves the queue alone.
bool skips_magnets(const Tree& session, const Tree& request) {
    return member(request, "mode") == "booth" || !member(session, "reprintOf").is_null();
}

// A missing or non-integer capacity and one outside 1 to 100 get different texts, since the first
// means that no set-up was chosen.
Status check_capacity(const Tree& request) {
    const Tree& capacity = member(member(request, "magnetSheet"), "capacity");
    if (!is_integer(capacity))
        return fail("Choose a magnet machine and paper before accepting photos");
    if (!integer_within(capacity, 1, 100))
        return fail("Invalid sheet capacity");
    return {};
}

// The request's sheet set-up becomes the queue's when nothing waits; otherwise it must match.
Status take_settings(Tree& queue, const Tree& request) {
    // With photos pending or a batch in flight, the stored settings still describe work to be
    // done, so they are kept and the request must agree on sheet and template. Preset and copies
    // are not compared; hand_to_queue() updates them.
    if (queue["pending"].empty() && member(queue, "inflight").is_null()) {
        queue["settings"] = request;
        return {};
    }
    const Tree& settings = queue["settings"];
    if (member(settings, "magnetSheet") != member(request, "magnetSheet") ||
        member(settings, "magnetTemplate") != member(request, "magnetTemplate"))
        return fail(
            "Finish the pending magnet sheet before changing its template, machine or paper");
    return {};
}

Status queue_photos(Tree& queue, const Tree& session, const std::string& session_id) {
    const Tree& photos = member(session, "photos");
    if (!photos.is_array())
        return fail("No session photos");
    // Checks the whole list before queueing, so a bad entry adds nothing, and the string access in
    // the next loop relies on it.
    for (const Tree& photo : photos) {
        if (!photo.is_string())
            return fail("Invalid photo");
    }
    if (!member(queue, "photoIds").is_object())
        queue["photoIds"] = Tree::object();
    Tree& photo_ids = queue["photoIds"];
    for (std::size_t index = 0; index < photos.size(); ++index) {
        const std::string& path = photos[index].get_ref<const std::string&>();
        // A path is queued once per queue, whichever session brings it. For photos a, b, a the
        // queue gets a with photoIndex 0 and b with 1; the third is skipped. The index stays the
        // position in the session, so skipped photos leave gaps.
        if (member(photo_ids, path) == true)
            continue;
        queue["pending"].push_back(Tree{{"guestData", member(session, "guestData")},
                                        {"path", path},
                                        {"photoIndex", index},
                                        {"sessionId", session_id}});
        photo_ids[path] = true;
    }
    return {};
}

// Queues the session's photos once; answers the queue as saved.
Result<Tree> hand_to_queue(const std::filesystem::path& data_dir, const std::string& event_id,
                           Tree queue, const Tree& session, const Tree& request,
                           const std::string& session_id) {
    TRY(check_capacity(request));
    // The preset and copies are written into the settings below, which must be an object for that.
    const Tree& settings = member(queue, "settings");
    if (!settings.is_null() && !settings.is_object())
        return fail(
            "Saved magnet queue is invalid. The original file has been preserved for review.");
    if (member(queue["accepted"], session_id) != true) {
        TRY(take_settings(queue, request));
        TRY(queue_photos(queue, session, session_id));
        // Saved in the same write as the photos, so the queue file cannot hold one without the
        // other.
        queue["accepted"][session_id] = true;
        TRY(save_magnet_queue(data_dir, event_id, queue));
    }
    // Done for a session accepted earlier as well: accepting again queues nothing but can still
    // change the preset and the copies.
    queue["settings"]["magnetPreset"] = member(request, "magnetPreset");
    queue["settings"]["magnetCopies"] = member(request, "magnetCopies");
    TRY(save_magnet_queue(data_dir, event_id, queue));
    return queue;
}

Status write_accepted(const std::filesystem::path& file, Tree& session) {
    session["accepted"] = true;
    return state::atomic_write(file, json::dump_compact(session));
}

Result<Tree> answer(const std::filesystem::path& data_dir, const Tree& queue, Tree session) {
    Tree summary = TRY(magnet_queue_summary(data_dir, queue));
    return Tree{{"queue", std::move(summary)}, {"session", std::move(session)}};
}

}  // namespace

// The path and the id are taken by value because the coroutine may outlive the caller's arguments;
// runtime is a reference and must last until the task is done.
platform::Task<Result<Tree>> accept_session(platform::AsyncRuntime& runtime,
                                            std::filesystem::path data_dir,
                                            Result<std::filesystem::path> resources,
                                            std::string session_id) {
    Result<std::filesystem::path> file = session_file(data_dir, session_id);
    if (!file)
        co_return fail(std::move(file).error());
    Result<Tree> session = read_record(*file);
    if (!session)
        co_return session;
    Result<Tree> request = read_record(file->parent_path() / "input.json");
    if (!request)
        co_return request;
    const Tree& event = member(*session, "eventId");
    if (!event.is_string())
        co_return fail("Session has no event");
    const std::string event_id = event.get<std::string>();
    // Read before the strip and reprint branch too, because the answer there also carries the
    // queue's summary.
    Result<Tree> queue = read_magnet_queue(data_dir, event_id);
    if (!queue)
        co_return queue;
    if (skips_magnets(*session, *request)) {
        if (Status written = write_accepted(*file, *session); !written)
            co_return fail(std::move(written).error());
        co_return answer(data_dir, *queue, std::move(session).take());
    }
    queue =
        hand_to_queue(data_dir, event_id, std::move(queue).take(), *session, *request, session_id);
    if (!queue)
        co_return queue;
    // Comes after the queue was saved. If this write fails, accepting again finds the session in
    // the queue's "accepted" map and does not queue its photos twice.
    if (Status written = write_accepted(*file, *session); !written)
        co_return fail(std::move(written).error());
    // By now the queue and the session are both on disk, so a layout failure is reported but does
    // not take back the acceptance. The answer uses the queue this step returns, not the one
    // handed to it.
    auto laying_out = finish_magnet_batches(runtime, data_dir, std::move(resources), event_id,
                                            std::move(queue).take(), false);
    CO_TRY(laid_out, laying_out);
    co_return answer(data_dir, *laid_out, std::move(session).take());
}

}  // namespace booth
