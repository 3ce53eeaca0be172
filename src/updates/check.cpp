/*
 * Takes one update check from the manifest to a verified installer on disk and a pending update in
 * the runtime. `check` guards the run with `check_running` and publishes the error of a failed
 * body. `check_body` does the steps in order and sends the manifest request, download and identity
 * test to the blocking pool. Stored and downloaded bytes end up in one string, which is verified,
 * stored and identified before the update becomes pending.
 */
#include "updates/check.hpp"

#include <chrono>
#include <limits>
#include <system_error>

#include "platform/file_folders.hpp"
#include "platform/file_read.hpp"
#include "state/atomic_write.hpp"
#include "updates/bounded_file.hpp"
#include "updates/cached_update.hpp"
#include "updates/verify.hpp"

namespace updates {

namespace {

constexpr std::string_view kInstallerName = "pending.exe";
constexpr std::string_view kRecordName = "pending.json";

// A clock set before 1970 reads 0.
std::uint64_t milliseconds_since_epoch(std::chrono::system_clock::time_point now) {
    const auto since = now.time_since_epoch();
    // A negative count cast to unsigned would wrap: -1 ms would read as 18446744073709551615.
    if (since.count() < 0)
        return 0;
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void count_chunk(Runtime& runtime, std::size_t chunk, std::optional<std::uint64_t> length) {
    runtime.change_status([&](updates::Status& status) {
        // The sum stops at the largest value instead of wrapping to a small one: with room for 10
        // and a chunk of 50, 10 is added.
        const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - status.downloaded;
        status.downloaded += std::min<std::uint64_t>(chunk, room);
        status.total = length;
    });
}

// The stored installer when its record matches the offer; none to download afresh.
Result<std::optional<std::string>> reuse_stored(Runtime& runtime, const std::filesystem::path& root,
                                                const UpdateDescription& update) {
    const auto record = read_cached(root / kRecordName);
    // All three fields must agree, so an offer of the same version with a new signature or URL is
    // downloaded afresh.
    if (!record || record->version != update.version || record->signature != update.signature ||
        record->url != update.url)
        return std::optional<std::string>();
    // At most one byte past the limit, which the size test refuses; a pipe is not read.
    platform::FileContent stored =
        platform::read_file_head(root / kInstallerName, max_installer_bytes + 1);
    if (stored.error_number != 0)
        return fail(std::string(cached_incomplete_text));
    const std::string key = TRY(pubkey(runtime.settings().pubkey));
    if (!verify(bytes_of(stored.bytes), update.signature, key)) {
        std::error_code ignored;
        // Dropping the record is enough: once it is gone, `read_cached` gives none on the next
        // check and the installer is downloaded again.
        std::filesystem::remove(root / kRecordName, ignored);
        return fail(std::string(cached_changed_text));
    }
    return std::optional<std::string>(std::move(stored.bytes));
}

::Status store(const std::filesystem::path& root, const UpdateDescription& update,
               std::span<const std::uint8_t> installer) {
    // The record goes last: if the installer cannot be written, no record is written for it. If
    // only the record fails, one left from a different offer does not match this one, and the next
    // check downloads again.
    TRY(state::atomic_write(root / kInstallerName, installer));
    const Cached record{update.version, update.signature, update.url};
    return state::atomic_write(root / kRecordName, json::to_compact(record));
}

platform::Task<Result<std::string>> fetch_installer(Runtime& runtime, platform::AsyncRuntime& async,
                                                    const Updater& updater,
                                                    const UpdateDescription& update) {
    // The lambda borrows from the callers' coroutine frames, so the download must end before those
    // frames go.
    auto download = [&runtime, &updater, &update] {
        const ChunkCallback on_chunk = [&runtime](std::size_t chunk,
                                                  std::optional<std::uint64_t> length) {
            count_chunk(runtime, chunk, length);
        };
        return updater.download(update, on_chunk, &runtime.stopping);
    };
    auto bytes = co_await platform::run_blocking(async, std::move(download));
    if (!bytes)
        co_return fail(std::string(download_failed_text));
    co_return std::move(bytes).take();
}

platform::Task<::Status> check_body(Runtime& runtime, platform::AsyncRuntime& async) {
    auto built = Updater::build(runtime.settings(), manifest_timeout);
    if (!built)
        co_return fail(std::move(built).error());
    const Updater updater = std::move(built).take();
    auto ask = [&runtime, &updater] { return updater.check(&runtime.stopping); };
    auto offer = co_await platform::run_blocking(async, std::move(ask));
    if (!offer)
        co_return fail(std::string(check_failed_text));
    // The time is set once the manifest request has succeeded, with or without an offer, so a
    // download that fails later still leaves it updated.
    runtime.change_status([now = runtime.wall_clock()](updates::Status& status) {
        status.last_checked = milliseconds_since_epoch(now);
    });
    if (!*offer) {
        // Without a pending update, `on_exit` cannot install an earlier one that is no longer
        // offered.
        runtime.set_pending(std::nullopt);
        runtime.change_status([](updates::Status& status) {
            status.version.reset();
            status.downloaded = 0;
            status.total.reset();
            status.phase = "current";
            status.message = std::string(current_message);
        });
        co_return ::Status{};
    }
    const UpdateDescription update = **offer;
    if (update.url_scheme != "https")
        co_return fail(std::string(https_only_text));
    runtime.change_status([&update](updates::Status& status) {
        status.version = update.version;
        status.downloaded = 0;
        status.total.reset();
    });
    runtime.set("downloading", downloading_message);
    const std::filesystem::path root = update_root(runtime);
    if (::Status created = platform::create_folders(root); !created)
        co_return created;
    auto stored = reuse_stored(runtime, root, update);
    if (!stored)
        co_return fail(std::move(stored).error());
    std::string installer;
    if (*stored) {
        installer = std::move(**stored);
    } else {
        auto fetched = co_await fetch_installer(runtime, async, updater, update);
        if (!fetched)
            co_return fail(std::move(fetched).error());
        installer = std::move(fetched).take();
    }
    auto key = pubkey(runtime.settings().pubkey);
    if (!key)
        co_return fail(std::move(key).error());
    // Both sources meet here, so a reused installer is verified a second time after
    // `reuse_stored`. Nothing is stored unless this test passes.
    if (::Status verified = verify(bytes_of(installer), update.signature, *key); !verified)
        co_return verified;
    if (::Status stored_files = store(root, update, bytes_of(installer)); !stored_files)
        co_return stored_files;
    runtime.set("verifying", verifying_message);
    // The identity is read from the bytes that verified: the stored file can be replaced by any
    // process of this user from the moment it is written.
    auto identify = [&runtime, &installer, version = update.version] {
        return runtime.identify(bytes_of(installer), version);
    };
    auto identified = co_await platform::run_blocking(async, std::move(identify));
    if (!identified)
        co_return identified;
    // Pending is set before the phase because `install_pending` tests for "ready" first and then
    // takes the pending update; the other order could show ready with nothing to install.
    runtime.set_pending(update);
    runtime.set("ready", ready_message);
    co_return ::Status{};
}

}  // namespace

platform::Task<::Status> check(std::shared_ptr<Runtime> runtime,
                               std::shared_ptr<platform::AsyncRuntime> async) {
    if (!runtime->status().enabled)
        co_return fail(std::string(not_public_build_text));
    if (runtime->check_running.exchange(true))
        co_return ::Status{};
    // `claim_install` does the mirror image: each side sets its own flag before it reads the
    // other's. If both start together, one or both give way, but they cannot both go ahead.
    // Reading first and setting afterwards would let both through.
    if (runtime->install_running.load()) {
        runtime->check_running = false;
        co_return ::Status{};
    }
    runtime->set("checking", checking_message);
    ::Status body = co_await check_body(*runtime, *async);
    // The error is published while the flag is still set, so it cannot overwrite the message of an
    // install that starts afterwards.
    if (!body)
        runtime->set("error", body.error());
    runtime->check_running = false;
    co_return body;
}

}  // namespace updates
