/*
 * Runs the watch loop: each cycle polls the events into the journal, acknowledges submitted sheets
 * and then takes pending ones to a printer. The journal is the state the steps share, and every
 * publish to the runtime follows a successful save, so the view does not run ahead of the disk. A
 * step answers true to go on, false for a stop and an error to end the run. Trouble with a single
 * event or sheet is reported and the cycle continues, while account errors, failed saves and
 * unconfirmed prints end it.
 */
#include "live_events/watcher.hpp"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <utility>

#include "json/record.hpp"
#include "live_events/fair_turns.hpp"
#include "live_events/intake.hpp"
#include "platform/async_clock.hpp"
#include "platform/crypto_sha256.hpp"
#include "platform/file_read.hpp"
#include "platform/system_error.hpp"
#include "state/atomic_write.hpp"

namespace live_events {

namespace {

constexpr std::string_view receipt_pending_prefix =
    "Local print recorded; server receipt pending. ";
constexpr std::string_view metadata_changed_text = "Sheet metadata changed. Stop and review it.";
constexpr std::string_view mismatch_message = "Download checksum or length mismatch. Not printed.";
constexpr std::string_view changed_bytes_message =
    "Downloaded sheet changed under the same ID. Review manually; not printed.";
constexpr std::string_view checked_download_message =
    "Download check only: valid PDF/PNG; no printer contacted and no server status changed.";
constexpr std::string_view checked_sum_message =
    "Simulation only: checksum verified; no printer was contacted.";

// Errors after which the account has to be looked at by the user before anything else is asked.
bool ends_watching(std::string_view text) {
    // The match is on parts of the error text and is case-sensitive, so rewording an error
    // elsewhere can change whether it ends the run or only marks one event.
    return text.find("Account changed") != std::string_view::npos ||
           text.find("Sign in") != std::string_view::npos ||
           text.find("session") != std::string_view::npos;
}

// Go on with the cycle (true), end it because of a stop (false), or end the run (an error).
using Step = Result<bool>;

// An unverified file still carries its bytes but has an empty digest, so verified has to be looked
// at first.
struct CheckedFile {
    bool verified = false;  // the bytes are the sheet's (a server-managed sheet's always are)
    std::string digest;     // their SHA-256, when verified
    std::string bytes;
};

class Watcher {
  public:
    explicit Watcher(WatchRun run) : run_(std::move(run)) {}

    platform::Task<Status> watch() {
        while (!stopped()) {
            auto cycling = cycle();
            CO_TRY(cycled, cycling);
            // The pause is cut into ticks so that a stop is noticed early: with the default tick,
            // 12 waits of 250 ms make 3 seconds between cycles, yet a stop takes effect after
            // about 250 ms.
            for (int tick = 0; tick < wait_ticks; ++tick) {
                if (stopped())
                    co_return Status{};
                auto ticking = run_.pool->clock().wait_for(run_.tick);
                co_await std::move(ticking);
            }
        }
        co_return Status{};
    }

  private:
    bool stopped() const { return run_.runtime->stop_requested(); }
    Journal& journal() { return run_.journal; }
    Status save() { return journal().save(run_.root); }
    void publish() { run_.runtime->publish(journal(), std::nullopt); }

    platform::Task<Status> cycle() {
        // Both sets describe one cycle only. printed_elsewhere_ is left alone on purpose of the
        // run: its keys have to survive later polls.
        failed_.clear();
        listed_.clear();
        auto polling = poll_all();
        CO_TRY(polled, polling);
        if (!*polled)
            co_return Status{};
        auto acknowledging = acknowledge_all();
        CO_TRY(acknowledged, acknowledging);
        if (!*acknowledged)
            co_return Status{};
        // The indices point into the journal's items, so nothing done in this loop may insert,
        // remove or reorder them.
        for (const std::size_t index : fair_pending(journal(), run_.events, listed_)) {
            auto printing = print_one(index);
            CO_TRY(printed, printing);
            if (!*printed)
                co_return Status{};
        }
        co_return Status{};
    }

    // Asks for the sheets event by event. A failed event goes into failed_, which makes print_one
    // pass over its sheets for this cycle, and the remaining events are still polled.
    platform::Task<Step> poll_all() {
        for (const std::string& event : run_.events) {
            if (stopped())
                co_return false;
            auto asking = run_.service->sheets(event);
            Result<std::vector<Sheet>> sheets = co_await std::move(asking);
            if (!sheets) {
                if (ends_watching(sheets.error()))
                    co_return fail(std::move(sheets).error());
                failed_.insert(event);
                run_.runtime->event_result(event, std::move(sheets).error());
                continue;
            }
            // Collected before the sheets are moved into ingest_poll below. A key found printed
            // elsewhere is left out even if the service still lists it, so that sheet is treated
            // as unlisted.
            std::unordered_set<std::string> keys;
            for (const Sheet& sheet : *sheets) {
                if (std::string listed = key(event, sheet.id); !printed_elsewhere_.contains(listed))
                    keys.insert(std::move(listed));
            }
            // The group must not be empty: front() needs an element, and the turn arithmetic in
            // simulate divides by the group's size.
            const std::string& preset_name = run_.group.front().preset.name;
            if (Status ingested = ingest_poll(journal(), event, std::move(*sheets), preset_name);
                !ingested) {
                failed_.insert(event);
                run_.runtime->event_result(event, std::move(ingested).error());
                continue;
            }
            // Has to come before the merge, which moves keys out of this set; afterwards listed
            // sheets would look unlisted.
            mark_unlisted(event, keys);
            listed_.merge(keys);
            if (Status done = save(); !done)
                co_return fail(std::move(done).error());
            run_.runtime->event_result(event, std::nullopt);
            publish();
        }
        co_return true;
    }

    // A queued sheet the service no longer lists may have been printed elsewhere meanwhile.
    void mark_unlisted(const std::string& event, const std::unordered_set<std::string>& keys) {
        for (Item& item : journal().items) {
            // Only the message changes. The item stays queued, and sheets already submitted,
            // failed or uncertain keep the message that explains their state.
            if (item.event_id == event && item.status == "queued" && !keys.contains(item.key))
                item.message = std::string(not_listed_message);
        }
    }

    platform::Task<Step> acknowledge_all() {
        // Without an account there is nobody to tell, which is no error: printing goes on and the
        // items stay unacknowledged for a later run.
        if (!run_.service->has_account())
            co_return true;
        for (std::size_t i = 0; i < journal().items.size(); ++i) {
            if (stopped())
                co_return false;
            const Item& item = journal().items[i];
            const bool watched = std::find(run_.events.begin(), run_.events.end(), item.event_id) !=
                                 run_.events.end();
            // Uncertain and simulated items are not reported, since only a confirmed submission
            // may be marked as sent at the service.
            if (!watched || item.status != "submitted" || item.acknowledged)
                continue;
            auto telling = run_.service->acknowledge(item.event_id, item.sheet.id);
            Status told = co_await std::move(telling);
            // Retried every cycle, a refused session would be refreshed for every sheet.
            if (!told && ends_watching(told.error()))
                co_return fail(std::move(told).error());
            // Any other refusal leaves acknowledged false, so the item is told again next cycle.
            // The sheet is not printed again for it, because its status is no longer queued.
            if (!told) {
                run_.runtime->event_result(journal().items[i].event_id,
                                           std::string(receipt_pending_prefix) + told.error());
                continue;
            }
            mark_acknowledged(journal().items[i]);
            if (Status done = save(); !done)
                co_return fail(std::move(done).error());
            publish();
        }
        co_return true;
    }

    void mark_acknowledged(Item& item) {
        item.acknowledged = true;
        item.message = std::string(acknowledged_message);
        // Attempts are found by the item's key. One that ended uncertain stays unacknowledged even
        // when another attempt for the same sheet was submitted.
        for (PrintAttempt& attempt : journal().attempts) {
            if (attempt.source_key == item.key && attempt.status == "submitted")
                attempt.acknowledged = true;
        }
    }

    // Takes the item out of the queue for good as far as this loop goes, since print_one accepts
    // queued items only. An error returned here means the journal could not be saved, and the
    // caller ends the run with it.
    Status fail_item(std::size_t index, std::string_view message) {
        Item& item = journal().items[index];
        item.status = "failed";
        item.message = std::string(message);
        TRY(save());
        publish();
        return {};
    }

    // The fetched file's bytes, whether they are the sheet's and their digest, read and hashed on
    // the blocking pool: a sheet can be 40 MiB.
    platform::Task<Result<CheckedFile>> read_checked(std::filesystem::path file, Sheet sheet) {
        // The job owns its path and sheet because it runs on another thread. The file is read
        // once, and the bytes checked here are the ones later written to the spool, so a change to
        // the fetched file in between does not matter.
        auto job = [file = std::move(file), sheet = std::move(sheet)]() -> Result<CheckedFile> {
            platform::FileContent content = platform::read_whole_file(file);
            // An unreadable file is an error and not an unverified result: the caller ends the run
            // on it, whereas a mismatch fails just that item.
            if (content.error_number != 0)
                return fail(platform::system_error_text(content.error_number));
            CheckedFile checked;
            // A server-managed sheet skips the comparison but still gets a digest, which print_one
            // needs to notice different bytes in a later download.
            checked.verified = sheet.server_managed || verified_bytes(sheet, content.bytes);
            if (checked.verified)
                checked.digest = platform::sha256_hex(content.bytes);
            checked.bytes = std::move(content.bytes);
            return checked;
        };
        co_return co_await platform::run_blocking(*run_.pool, std::move(job));
    }

    platform::Task<Status> write_spool(std::filesystem::path spool, std::string bytes) {
        auto job = [spool = std::move(spool), bytes = std::move(bytes)] {
            return state::atomic_write(spool, bytes);
        };
        co_return co_await platform::run_blocking(*run_.pool, std::move(job));
    }

    // Takes one sheet from the queue to a printer: fetch, compare with the journal, verify, spool,
    // then wait for the back-end lock and take a turn. Problems that concern this sheet alone
    // return true so that the next event gets its chance.
    platform::Task<Step> print_one(std::size_t index) {
        const std::string event = journal().items[index].event_id;
        if (failed_.contains(event))
            co_return true;
        if (stopped())
            co_return false;
        // This check keeps a sheet that was submitted, failed or left uncertain from going out a
        // second time.
        if (journal().items[index].status != "queued")
            co_return true;
        auto fetching = run_.service->fetch(event, journal().items[index].sheet.id);
        Result<LocalSheet> fetched = co_await std::move(fetching);
        if (!fetched) {
            if (ends_watching(fetched.error()))
                co_return fail(std::move(fetched).error());
            // The item is left queued and its message untouched, so a passing network error costs
            // one cycle.
            run_.runtime->event_result(event, std::move(fetched).error());
            co_return true;
        }
        // Printed at another station since the poll: left as a sheet no longer listed is, for
        // the rest of the run, whatever later pages say.
        if (fetched->reported_printed) {
            printed_elsewhere_.insert(journal().items[index].key);
            journal().items[index].message = std::string(not_listed_message);
            if (Status done = save(); !done)
                co_return fail(std::move(done).error());
            publish();
            co_return true;
        }
        // A reference into the journal that is used across the awaits below, so items must not be
        // added or removed while this sheet is handled.
        const Sheet& sheet = journal().items[index].sheet;
        // Comparing the compact JSON covers every field the record writes, not just the id. On a
        // difference the item stays queued and nothing is downloaded into the spool.
        if (json::to_compact(fetched->sheet) != json::to_compact(sheet)) {
            run_.runtime->event_result(event, std::string(metadata_changed_text));
            co_return true;
        }
        auto reading = read_checked(fetched->file, sheet);
        CO_TRY(checked, reading);
        if (!checked->verified) {
            if (Status done = fail_item(index, mismatch_message); !done)
                co_return fail(std::move(done).error());
            co_return true;
        }
        // The first good download fixes the digest and later ones must equal it. If a run stops
        // after the save below, the next one fetches again: the same digest goes on to print, a
        // different one fails the item.
        std::optional<std::string>& first = journal().items[index].download_sha256;
        if (first && *first != checked->digest) {
            if (Status done = fail_item(index, changed_bytes_message); !done)
                co_return fail(std::move(done).error());
            co_return true;
        }
        first = std::move(checked->digest);
        if (Status done = save(); !done)
            co_return fail(std::move(done).error());
        const std::filesystem::path spool =
            run_.root / spool_folder_name /
            sheet_file_name(journal().items[index].key, sheet.file_name);
        auto spooling = write_spool(spool, std::move(checked->bytes));
        CO_TRY(spooled, spooling);

        // Taken only after the download and the checks, so slow transfers do not hold up others.
        // The guard lives in this coroutine's frame and so covers the whole of print_locked, until
        // its outcome is saved.
        auto waiting = run_.backend_lock->wait();
        const platform::AsyncLock::Guard held = co_await std::move(waiting);
        // The wait for the lock can be long, so a stop may have come in meanwhile; no turn has
        // been assigned yet.
        if (stopped())
            co_return false;
        const state::StoredPreset& member = assign_turn(journal(), index, run_.group);
        if (run_.simulate) {
            if (Status done = simulate(index); !done)
                co_return fail(std::move(done).error());
            co_return true;
        }
        auto printing = print_locked(index, member, spool);
        co_return co_await std::move(printing);
    }

    Status simulate(std::size_t index) {
        Item& item = journal().items[index];
        item.status = "simulated";
        item.message =
            std::string(item.sheet.server_managed ? checked_download_message : checked_sum_message);
        // Moves the turn on as a rehearsal of the rotation: with three printers next goes 0, 1, 2
        // and back to 0. Without a stored config there is no turn to move.
        if (journal().config) {
            journal().config->next = (journal().config->next + 1) % run_.group.size();
            journal().config->last_event = item.event_id;
        }
        TRY(save());
        publish();
        return {};
    }

    // Under the back-end lock: preparation, the receipt, the print call and its outcome.
    platform::Task<Step> print_locked(std::size_t index, state::StoredPreset member,
                                      std::filesystem::path spool) {
        // Without a stored config clipping counts as not allowed.
        const bool allow_clipping = journal().config && journal().config->allow_margin_clipping;
        auto preparing = run_.printer->prepare(member, spool, journal().items[index].sheet.copies,
                                               allow_clipping);
        Result<std::unique_ptr<PreparedPrint>> prepared = co_await std::move(preparing);
        // Nothing has been sent yet, so the item stays queued. Its message is saved and published
        // before the error ends the run, which leaves the cause visible afterwards.
        if (!prepared) {
            const std::string& printer_name = member.preset.printer_name;
            journal().items[index].message =
                "Not sent to " + printer_name + ": " + prepared.error();
            if (Status done = save(); !done)
                co_return fail(std::move(done).error());
            publish();
            co_return fail("Monitoring stopped. Check " + printer_name +
                           " and restart; this sheet stays queued for the same turn. " +
                           prepared.error());
        }
        // The last point at which a stop leaves the sheet unsent. From here on the outcome is
        // recorded first, and the next step notices the stop.
        if (stopped())
            co_return false;
        // The attempt must be on disk before the printer is called. The other way round, a crash
        // just after submit would leave no trace of a sheet that may already be on paper; this way
        // a failed save means nothing is sent.
        const std::size_t attempt = begin_submission(journal(), index, run_.group.size());
        if (Status done = save(); !done)
            co_return fail(std::move(done).error());
        auto submitting = (*prepared)->submit();
        const bool confirmed = co_await std::move(submitting);
        const std::string_view status = confirmed ? "submitted" : "uncertain";
        const std::string_view message = confirmed ? submitted_message : uncertain_message;
        // Item and attempt have to end with the same status, because mark_acknowledged looks for
        // attempts that say "submitted".
        for (auto* record : {&journal().items[index].status, &journal().attempts[attempt].status})
            *record = std::string(status);
        journal().items[index].message = std::string(message);
        journal().attempts[attempt].message = std::string(message);
        if (Status done = save(); !done)
            co_return fail(std::move(done).error());
        publish();
        // Checked only after saving, so the uncertain status is on disk when the run ends and the
        // sheet is not picked up as queued by the next one.
        if (!confirmed)
            co_return fail(std::string(unconfirmed_stop_text));
        co_return true;
    }

    WatchRun run_;
    std::unordered_set<std::string> failed_;
    std::unordered_set<std::string> listed_;
    std::unordered_set<std::string> printed_elsewhere_;  // keys the service's detail says printed
};

}  // namespace

platform::Task<Status> run(WatchRun run) {
    if (run.runtime->stop_requested())
        co_return Status{};
    // The watcher lives in this coroutine's frame and its tasks refer to it, so the task has to be
    // awaited here and cannot be handed to the caller.
    Watcher watcher(std::move(run));
    auto watching = watcher.watch();
    co_return co_await std::move(watching);
}

platform::Task<void> watch_task(WatchRun run, std::shared_ptr<platform::FileInstanceLock> lease) {
    // Copied before run is moved away, because the view is still updated after the watcher is
    // gone.
    const std::shared_ptr<Runtime> runtime = run.runtime;
    // Qualified because the parameter hides the function of the same name.
    auto watching = live_events::run(std::move(run));
    Status ended = co_await std::move(watching);
    lease.reset();
    runtime->change_view([&](View& view) {
        view.running = false;
        // After a plain stop there is no error, and whatever the view already holds is left as it
        // is.
        if (!ended)
            view.error = ended.error();
    });
}

}  // namespace live_events
