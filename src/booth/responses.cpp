/*
 * Walks the session folders under "booth" and either collects survey answers into one CSV or
 * strips them from what is stored. write_responses reads each session record, keeps those of the
 * event and hands them to append_lines, which adds rows to a text written once at the end.
 * clear_responses reads the magnet queue first, then rewrites folder by folder, and saves the
 * queue last. Both stop at the first record that cannot be read: the export then writes no CSV,
 * while a clearing keeps what it has rewritten so far and can be run again.
 */
#include "booth/responses.hpp"

#include <optional>
#include <system_error>

#include "booth/library_file.hpp"
#include "booth/magnet_queue.hpp"
#include "booth/record_files.hpp"
#include "booth/session_file.hpp"
#include "booth/tree_rules.hpp"
#include "platform/file_folders.hpp"
#include "platform/unicode_text.hpp"
#include "state/atomic_write.hpp"
#include "state/ids.hpp"

namespace booth {

namespace {

// The column order must match the order in which append_lines joins its cells.
constexpr std::string_view kHeader = "Session,Created,Question,Answer,Agreement accepted\r\n";

// An answer field of another type becomes an empty cell instead of failing the whole export.
std::string string_or_empty(const Tree& value) {
    return value.is_string() ? value.get<std::string>() : std::string();
}

// A library without an "events" array ends in "Unknown event" too, as no id can match.
Status check_event(const std::filesystem::path& data_dir, const std::string& event_id) {
    const Tree library = TRY(read_record(library_file(data_dir)));
    const Tree& events = member(library, "events");
    if (events.is_array()) {
        for (const Tree& event : events) {
            if (member(event, "id") == event_id)
                return {};
        }
    }
    return fail("Unknown event");
}

// Adds one row per answer and repeats the session's cells in each, so three answers give three
// rows and a record without answers gives none.
void append_lines(std::string& csv, const Tree& record) {
    const Tree& answers = member(member(record, "guestData"), "answers");
    if (!answers.is_array())
        return;
    const std::string session = csv_cell(string_or_empty(member(record, "id")));
    // Dumping as JSON lets a number or a boolean become text without a type check: an acceptance
    // of true ends up as the cell "true" in quotes.
    const std::string created = csv_cell(json::dump_compact(member(record, "createdAt")));
    const Tree& accepted = member(member(member(record, "guestData"), "consent"), "accepted");
    const std::string agreement = csv_cell(json::dump_compact(accepted));
    for (const Tree& answer : answers) {
        csv += session + ',' + created + ',' +
               csv_cell(string_or_empty(member(answer, "question"))) + ',' +
               csv_cell(string_or_empty(member(answer, "value"))) + ',' + agreement + "\r\n";
    }
}

// An eventId that is not a string equals no event id, so such a record is passed over by both
// export and clearing.
bool of_event(const Tree& record, const std::string& event_id) {
    return member(record, "eventId") == event_id;
}

// The overload with an error code gives false for a path that is missing or cannot be examined,
// where the other one would throw.
bool is_file(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The entries of "booth" in the listing's order; a folder that cannot be listed has none.
std::vector<std::filesystem::path> session_folders(const std::filesystem::path& data_dir) {
    std::vector<std::filesystem::path> folders;
    std::error_code failed;
    std::filesystem::directory_iterator entry(sessions_folder(data_dir), failed);
    // A failed step ends the loop and keeps the entries gathered so far. Entries are not checked
    // to be folders; a plain file drops out later because no "session.json" can lie below it.
    for (; !failed && entry != std::filesystem::directory_iterator(); entry.increment(failed))
        folders.push_back(entry->path());
    return folders;
}

std::vector<std::filesystem::path> session_files(const std::filesystem::path& data_dir) {
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::path& folder : session_folders(data_dir)) {
        if (is_file(folder / "session.json"))
            files.push_back(folder / "session.json");
    }
    return files;
}

Status write_without_answers(const std::filesystem::path& request, Tree settings) {
    // The object test comes first because only an object can have keys erased. The sum makes both
    // erasures run, where a logical "or" would skip the second once the first had removed
    // something. Zero removals leave the file untouched.
    if (!settings.is_object() ||
        (settings.erase("guestData") + settings.erase("photoGuestData")) == 0)
        return {};
    return state::atomic_write(request, json::dump_compact(settings));
}

// The render request beside the record keeps a copy of the guest's answers.
Status clear_request_copy(const std::filesystem::path& folder) {
    const std::filesystem::path request = folder / "input.json";
    if (!is_file(request))
        return {};
    return write_without_answers(request, TRY(read_record(request)));
}

// A render that failed in the helper left its request and no record; the request names its event.
// One that cannot be read names none.
Status clear_failed_render(const std::filesystem::path& folder, const std::string& event_id) {
    const std::filesystem::path request = folder / "input.json";
    if (!is_file(request))
        return {};
    Result<Tree> settings = read_record(request);
    if (!settings || !of_event(*settings, event_id))
        return {};
    return write_without_answers(request, std::move(*settings));
}

// Erases `guestData` from every object of the array; whether any had one.
bool clear_each(Tree& items) {
    bool cleared = false;
    if (!items.is_array())
        return cleared;
    for (Tree& item : items) {
        // The erasure stands before "|| cleared" on purpose: the other way round, the first hit
        // would short-circuit the rest and leave guest data in the later items.
        if (item.is_object())
            cleared = item.erase("guestData") > 0 || cleared;
    }
    return cleared;
}

// The magnet queue keeps copies of the answers in its settings and in every photo it holds.
Status clear_queue_copies(const std::filesystem::path& data_dir, const std::string& event_id,
                          Tree queue) {
    bool cleared = clear_each(queue["pending"]);
    if (queue["inflight"].is_object())
        cleared = clear_each(queue["inflight"]["entries"]) || cleared;
    if (queue["settings"].is_object())
        cleared = queue["settings"].erase("guestData") > 0 || cleared;
    // The queue file is rewritten only when at least one copy was removed.
    if (!cleared)
        return {};
    return save_magnet_queue(data_dir, event_id, queue);
}

}  // namespace

std::filesystem::path exports_folder(const std::filesystem::path& data_dir) {
    return data_dir / "exports";
}

std::string csv_cell(std::string_view text) {
    // White space is skipped only to find the first visible character; the cell keeps the text as
    // given. "  =1+1" is therefore caught as well, and its apostrophe goes before the two spaces.
    const std::string_view visible = platform::trim_white_space(text);
    std::string cell = "\"";
    if (!visible.empty() &&
        std::string_view("=+-@").find(visible.front()) != std::string_view::npos)
        cell += '\'';
    for (const char c : text) {
        // A quote inside a quoted cell is written twice: say "hi" becomes "say ""hi""".
        if (c == '"')
            cell += '"';
        cell += c;
    }
    cell += '"';
    return cell;
}

Result<std::filesystem::path> write_responses(const std::filesystem::path& data_dir,
                                              const std::string& event_id) {
    const std::filesystem::path folder = exports_folder(data_dir);
    TRY(platform::create_folders(folder));
    TRY(check_event(data_dir, event_id));
    std::string csv(kHeader);
    for (const std::filesystem::path& file : session_files(data_dir)) {
        const Tree record = TRY(read_record(file));
        // A record whose reprintOf is a string adds no rows, though clear_responses does clear it.
        if (of_event(record, event_id) && !member(record, "reprintOf").is_string())
            append_lines(csv, record);
    }
    // The unique name gives each export its own file, so an earlier one is not overwritten.
    const std::filesystem::path target = folder / (state::unique_id("responses") + ".csv");
    TRY(state::atomic_write(target, csv));
    return target;
}

std::string export_request(const std::filesystem::path& csv) {
    return json::dump_compact(Tree{{"name", "Survey responses.csv"}, {"path", csv.string()}});
}

Result<std::uint32_t> clear_responses(const std::filesystem::path& data_dir,
                                      const std::string& event_id) {
    // An id that cannot name a queue file has no queue. A queue that fails its checks stops the
    // clearing before anything is rewritten.
    std::optional<Tree> queue;
    if (magnet_queue_file(data_dir, event_id))
        queue = TRY(read_magnet_queue(data_dir, event_id));
    std::uint32_t cleared = 0;
    for (const std::filesystem::path& folder : session_folders(data_dir)) {
        const std::filesystem::path file = folder / "session.json";
        if (!is_file(file)) {
            // Without a record there is only a request to clean, and the folder is not counted.
            TRY(clear_failed_render(folder, event_id));
            continue;
        }
        Tree record = TRY(read_record(file));
        if (!of_event(record, event_id))
            continue;
        // The request is cleared before the record is stamped, so a stored responsesDeletedAt
        // means that this step succeeded. An unreadable request stops the clearing here, unlike in
        // clear_failed_render.
        TRY(clear_request_copy(folder));
        if (record.is_object()) {
            record.erase("guestData");
            clear_each(record["sourcePhotos"]);
        }
        // Every record of the event is stamped and counted, even one that held no answers or was
        // cleared before.
        record["responsesDeletedAt"] = state::now_ms();
        TRY(state::atomic_write(file, json::dump_compact(record)));
        ++cleared;
    }
    // This writes back the tree read at the start, so the queue must not change in between.
    if (queue)
        TRY(clear_queue_copies(data_dir, event_id, std::move(*queue)));
    return cleared;
}

}  // namespace booth
