/*
 * Finds a local file for one sheet, trying the cached copy first, then the spool copies in the
 * account's journal folders, then a download. Only "nothing found" moves the search on; an error
 * at any place ends it. A spool copy or download is handed to the cache store, whose result
 * becomes the answer. Disk work is passed to `run_blocking`, while requests to the service are
 * awaited in the coroutine itself.
 */
#include "live_events/sheet_source.hpp"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

#include "events_api/events_client.hpp"
#include "events_api/safe_download.hpp"
#include "live_events/folders.hpp"
#include "live_events/journal.hpp"
#include "platform/file_read.hpp"
#include "platform/system_error.hpp"

namespace live_events {

platform::AsyncLock SOURCE_CACHE;

namespace {

// What the local stores answer: a sheet, a refusal, or nothing found and a download needed.
struct LocalAnswer {
    // Empty means nothing was found, whereas a held error means a local store refused. Keeping the
    // two apart stops a damaged journal or cache from being passed over by a download.
    std::optional<Result<LocalSheet>> found;
};

// The first spool copy of the sheet in a journal folder, taken into the cache; nothing when the
// folder has none.
std::optional<Result<LocalSheet>> from_spool(const std::filesystem::path& account,
                                             const std::filesystem::path& folder,
                                             const std::string& event_id,
                                             const std::string& sheet_id) {
    Result<Journal> journal = Journal::load(folder);
    if (!journal)
        return Result<LocalSheet>(fail(std::move(journal).error()));
    const auto item =
        std::find_if(journal->items.begin(), journal->items.end(), [&](const Item& i) {
            // An item without a recorded digest is passed over, even if a file for it lies in the
            // spool.
            return i.event_id == event_id && i.sheet.id == sheet_id && i.download_sha256;
        });
    if (item == journal->items.end())
        return std::nullopt;
    const auto spooled =
        folder / spool_folder_name / sheet_file_name(item->key, item->sheet.file_name);
    std::error_code missing;
    // `symlink_status` looks at the link itself, so a dangling link counts as present and goes on
    // to verification instead of passing for a missing file. The error-code form does not throw,
    // and a status that cannot be read counts as absent.
    if (!std::filesystem::exists(std::filesystem::symlink_status(spooled, missing)))
        return std::nullopt;
    // The path read below is the one answered here, not `spooled`. A failed verification is a
    // refusal, so the search does not fall through to the next folder.
    Result<std::filesystem::path> verified = local_thumbnail_source(folder, item->key);
    if (!verified)
        return Result<LocalSheet>(fail(std::move(verified).error()));
    const platform::FileContent content = platform::read_whole_file(*verified);
    if (content.error_number != 0)
        return Result<LocalSheet>(fail(platform::system_error_text(content.error_number)));
    return store_catalog_cache(account, event_id, item->sheet, content.bytes);
}

// Blocking disk work, run by `catalog_source` off the coroutine. The first folder that gives an
// answer, a sheet or an error, ends the loop, so the order of the three folders decides which
// spool copy is used.
LocalAnswer look_locally(const std::filesystem::path& account, const std::string& event_id,
                         const std::string& sheet_id) {
    Result<std::optional<LocalSheet>> cached = read_catalog_cache(account, event_id, sheet_id);
    if (!cached)
        return {Result<LocalSheet>(fail(std::move(cached).error()))};
    if (*cached)
        return {Result<LocalSheet>(std::move(**cached))};
    for (const auto& folder :
         {watch_folder(account, false), watch_folder(account, true), account}) {
        if (auto found = from_spool(account, folder, event_id, sheet_id))
            return {std::move(found)};
    }
    return {};
}

// The file URL and the printed flag are left out: a link that differs between two reads, or a
// sheet marked printed in the meantime, is not a changed sheet.
bool same_description(const Sheet& a, const Sheet& b) {
    return std::tie(a.id, a.copies, a.created_at, a.file_name) ==
           std::tie(b.id, b.copies, b.created_at, b.file_name);
}

// One read of the print's details; `file_url` is empty while the service offers no file.
struct Described {
    Sheet sheet;
    std::optional<std::string> file_url;
    bool printed = false;
};

struct Downloaded {
    Sheet sheet;
    std::string bytes;
    bool printed = false;  // either read of the print said so
};

// The references are used after suspension, so the objects behind them must outlive the task.
// `catalog_source` holds them in its own coroutine frame while it waits. A connection without an
// account asks with account number 0.
platform::Task<Result<Described>> describe(platform::AsyncRuntime& runtime,
                                           const Connection& connection,
                                           const std::string& event_id,
                                           const std::string& sheet_id) {
    auto asking = events_api::detail(runtime, connection.auth, connection.account.value_or(0),
                                     event_id, sheet_id);
    CO_TRY(answer, asking);
    Result<Sheet> sheet = answer->value.metadata();
    if (!sheet)
        co_return fail(std::move(sheet).error());
    co_return Described{std::move(sheet).take(), std::move(answer->value.file_url),
                        answer->value.is_printed};
}

// Two reads of the print, so that a sheet changed while it was looked at is not taken.
platform::Task<Result<Downloaded>> download_sheet(platform::AsyncRuntime& runtime,
                                                  const Connection& connection,
                                                  const std::string& event_id,
                                                  const std::string& sheet_id) {
    auto first = describe(runtime, connection, event_id, sheet_id);
    CO_TRY(expected, first);
    auto second = describe(runtime, connection, event_id, sheet_id);
    CO_TRY(fresh, second);
    if (!same_description(expected->sheet, fresh->sheet))
        co_return fail("Sheet changed before download. Stop and review it.");
    // The file and its URL are judged by the second read, so a file that became ready after the
    // first read is accepted.
    if (!fresh->file_url)
        co_return fail("Sheet file is not available yet.");
    Result<events_api::DownloadUrl> url = events_api::safe_download_url(*fresh->file_url);
    if (!url)
        co_return fail(std::move(url).error());
    auto fetching =
        events_api::download(runtime, std::move(url).take(), connection.auth->cloud.ca_file);
    CO_TRY(bytes, fetching);
    // The bytes are checked against the sheet's file name before they can reach the cache.
    if (!events_api::valid_file(expected->sheet.file_name, *bytes))
        co_return fail("Downloaded content is not the expected PDF/PNG.");
    co_return Downloaded{std::move(expected->sheet), std::move(bytes).take(),
                         expected->printed || fresh->printed};
}

}  // namespace

platform::Task<Result<LocalSheet>> catalog_source(platform::AsyncRuntime& runtime,
                                                  std::filesystem::path data_dir,
                                                  Connection connection, std::string event_id,
                                                  std::string sheet_id) {
    // Held across every await below. Of two calls for the same sheet, the second waits here and
    // then looks in the cache after the first has stored its copy.
    const platform::AsyncLock::Guard held = co_await SOURCE_CACHE.wait();
    const std::filesystem::path account = connection.root(data_dir);

    // The job gets its own copies, and the ids remain usable for the download further down.
    auto looking = [account, event_id, sheet_id] {
        return look_locally(account, event_id, sheet_id);
    };
    auto lookup = platform::run_blocking(runtime, std::move(looking));
    CO_TRY(local, lookup);
    if (local->found)
        co_return std::move(*local->found);

    auto downloading = download_sheet(runtime, connection, event_id, sheet_id);
    CO_TRY(downloaded, downloading);
    // Checked before storing, so that another sheet's file is not cached in answer to this
    // request.
    if (downloaded->sheet.id != sheet_id)
        co_return fail("Downloaded sheet identity does not match.");

    // Only the sheet and the bytes are moved out; `downloaded->printed` is still read after the
    // store.
    auto storing = [account, event_id, sheet = std::move(downloaded->sheet),
                    bytes = std::move(downloaded->bytes)] {
        return store_catalog_cache(account, event_id, sheet, bytes);
    };
    // Awaited without CO_TRY because a success still needs its printed flag. The flag is set here
    // only after a download; local answers returned earlier.
    Result<LocalSheet> stored = co_await platform::run_blocking(runtime, std::move(storing));
    if (stored)
        stored->reported_printed = downloaded->printed;
    co_return stored;
}

}  // namespace live_events
