/*
 * Tracks each attempt to send a session file as an entry in the record's "shares" array.
 * start_share stores the entry as "pending" and returns the helper's request; once the helper has
 * answered, finish_share finds the entry by its id and stores the outcome. An entry left at
 * "pending" or "review" blocks the same file and service until ack_share marks it "reviewed". The
 * record is read afresh in each of these steps, so nothing is carried over in memory but the ids.
 */
#include "booth/shares.hpp"

#include "booth/capture_store.hpp"
#include "booth/record_files.hpp"
#include "booth/responses.hpp"
#include "booth/session_assets.hpp"
#include "booth/session_file.hpp"
#include "booth/tree_rules.hpp"
#include "platform/file_folders.hpp"
#include "platform/unicode_text.hpp"
#include "state/atomic_write.hpp"
#include "state/ids.hpp"

namespace booth {

namespace {

// Counted in bytes, not characters: 125 letters of two bytes each already fill it.
constexpr std::size_t kMaxRecipientBytes = 250;

bool unconfirmed(const Tree& share) {
    const Tree& status = member(share, "status");
    return status == "review" || status == "pending";
}

// The recipient is not compared, so an unconfirmed share blocks the same file and service for any
// other recipient too.
bool same_target(const Tree& share, const ShareRequest& request) {
    // The type is tested before the value is fetched; an index stored as text or as a negative
    // number matches nothing.
    const Tree& index = member(share, "index");
    return member(share, "service") == request.service && member(share, "kind") == request.kind &&
           index.is_number_unsigned() && index.get<std::uint64_t>() == request.index;
}

Status check_not_pending(const Tree& record, const ShareRequest& request) {
    const Tree& shares = member(record, "shares");
    if (!shares.is_array())
        return {};
    for (const Tree& share : shares) {
        if (same_target(share, request) && unconfirmed(share))
            return fail("Review the previous unconfirmed share before starting another one.");
    }
    return {};
}

Result<std::filesystem::path> shared_file(const std::filesystem::path& data_dir, const Tree& record,
                                          const ShareRequest& request) {
    const std::string path = TRY(asset_path(record, request.kind, request.index));
    // The file and the data folder are both made canonical so that they are compared in the same
    // form. The file must then lie below the sessions folder or the capture store, whatever path
    // the record names.
    const std::filesystem::path file = TRY(canonical_path(path));
    const std::filesystem::path data = TRY(canonical_path(data_dir));
    if (!path_below(file, sessions_folder(data)) && !path_below(file, capture_store(data)))
        return fail("Asset is outside session storage");
    return file;
}

Status write_record(const std::filesystem::path& file, const Tree& record) {
    return state::atomic_write(file, json::dump_compact(record));
}

// The pointer leads into the caller's record, so a change made through it is saved by writing that
// record, and it must not outlive it.
Tree* share_of(Tree& record, const std::string& share_id) {
    if (!record.is_object())
        return nullptr;
    const auto shares = record.find("shares");
    if (shares == record.end() || !shares->is_array())
        return nullptr;
    for (Tree& share : *shares) {
        if (member(share, "id") == share_id)
            return &share;
    }
    return nullptr;
}

}  // namespace

Status check_share_request(const std::filesystem::path& data_dir, const ShareRequest& request) {
    const bool known_kind =
        request.kind == "media" || request.kind == "photos" || request.kind == "products";
    const bool known_service =
        request.service == "email" || request.service == "messages" || request.service == "airdrop";
    if (!known_kind || !known_service)
        return fail("Unknown sharing option");
    if (request.recipient && (request.recipient->size() > kMaxRecipientBytes ||
                              platform::contains_control(*request.recipient)))
        return fail("Invalid recipient");
    // Only the id check matters here; the path is dropped and start_share builds it again.
    TRY(session_file(data_dir, request.session_id));
    return {};
}

Result<StartedShare> start_share(const std::filesystem::path& data_dir,
                                 const ShareRequest& request) {
    const std::filesystem::path file = TRY(session_file(data_dir, request.session_id));
    StartedShare started{
        state::unique_id("share"), exports_folder(data_dir) / state::unique_id("share"), {}};
    Tree record = TRY(read_record(file));
    // Both refusals come before the folder is created and the record written, so a rejected share
    // leaves nothing behind.
    TRY(check_not_pending(record, request));
    const std::filesystem::path shared = TRY(shared_file(data_dir, record, request));
    TRY(platform::create_folders(started.folder));
    if (!member(record, "shares").is_array())
        record["shares"] = Tree::array();
    record["shares"].push_back({{"id", started.share_id},
                                {"service", request.service},
                                {"kind", request.kind},
                                {"index", request.index},
                                {"status", "pending"},
                                {"createdAt", state::now_ms()}});
    // The entry must be on disk before the caller gets the request. If the run breaks off during
    // sending, the "pending" entry remains and holds back a second attempt.
    TRY(write_record(file, record));
    // The recipient appears here and not in the entry above; without one the helper gets null.
    started.helper_request = json::dump_compact(
        Tree{{"path", shared.string()},
             {"recipient", request.recipient ? Tree(*request.recipient) : Tree()},
             {"service", request.service}});
    return started;
}

Result<Tree> finish_share(const std::filesystem::path& data_dir, const ShareRequest& request,
                          const std::string& share_id, Result<Tree> outcome) {
    const std::filesystem::path file = TRY(session_file(data_dir, request.session_id));
    Tree record = TRY(read_record(file));
    // A record changed by other means meanwhile keeps what it has; the outcome is still answered.
    if (Tree* share = share_of(record, share_id)) {
        // A failed helper run leaves the share unconfirmed, so it needs ack_share before the next
        // attempt. An error in reading or writing the record is returned in place of the outcome.
        if (!outcome) {
            (*share)["status"] = "review";
            (*share)["message"] = outcome.error();
        } else {
            (*share)["status"] = member(*outcome, "status");
            (*share)["message"] = member(*outcome, "message");
        }
        TRY(write_record(file, record));
    }
    return outcome;
}

Result<Tree> ack_share(const std::filesystem::path& data_dir, const std::string& session_id,
                       const std::string& share_id) {
    const std::filesystem::path file = TRY(session_file(data_dir, session_id));
    Tree record = TRY(read_record(file));
    Tree* share = share_of(record, share_id);
    if (share == nullptr)
        return fail("Unknown share");
    // A second call for the same share is refused, since "reviewed" no longer counts as
    // unconfirmed.
    if (!unconfirmed(*share))
        return fail("This share does not need review");
    (*share)["status"] = "reviewed";
    TRY(write_record(file, record));
    return record;
}

}  // namespace booth
