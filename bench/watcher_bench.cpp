// One watcher cycle without throttle waits or a print call: one event polled with one new sheet
// among everything it listed before, one earlier print acknowledged, the new sheet fetched from a
// local file, spooled and handed to an instant printer, with every journal save that takes. The
// journals hold 1,000 and 10,000 items; bench_live_events writes the same bytes once for scale.
// BM_FortyMebibyteSheet reports the peak resident memory of one 40 MiB sheet on that road.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "live_events/watcher.hpp"
#include "platform/crypto_sha256.hpp"
#include "state/atomic_write.hpp"

namespace {

namespace fs = std::filesystem;

fs::path bench_folder() {
    // mkdtemp writes the final name over the X characters in place, so the pattern has to be a
    // writable string.
    std::string pattern = (fs::temp_directory_path() / "corvanta-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data());
}

// Counts from 0 while the ids count from 1: n = 0 gives id "1" and "sheet-1.pdf". The values are
// positional and must follow the field order of Sheet.
live_events::Sheet sheet_of(std::int64_t n) {
    return {std::to_string(n + 1),
            "sheet-" + std::to_string(n + 1) + ".pdf",
            "",
            0,
            1,
            "2026-01-02T03:04:05Z",
            true};
}

// Answers at once: the event lists every sheet it ever had; the file is a prepared local one.
class InstantService final : public live_events::WatchService {
  public:
    InstantService(std::vector<live_events::Sheet> listed, fs::path file,
                   std::shared_ptr<live_events::Runtime> runtime)
        : listed_(std::move(listed)), file_(std::move(file)), runtime_(std::move(runtime)) {}
    bool has_account() const override { return true; }
    platform::Task<Result<std::vector<live_events::Sheet>>> sheets(std::string) override {
        // The first poll only lists. The second also asks the runtime to stop, which limits a run
        // to one cycle of work; without it the watcher would go on polling.
        if (++polls_ > 1)
            runtime_->request_stop();
        co_return listed_;
    }
    platform::Task<Status> acknowledge(std::string, std::string) override { co_return Status{}; }
    platform::Task<Result<live_events::LocalSheet>> fetch(std::string,
                                                          std::string sheet_id) override {
        // Searches from the front, and the new sheet is last in the list. With 10,000 journal
        // items the fetch passes 10,001 entries, a small part of the measured time. Every sheet is
        // answered with the same local file.
        for (const live_events::Sheet& sheet : listed_)
            if (sheet.id == sheet_id)
                co_return live_events::LocalSheet{sheet, file_};
        co_return fail("unknown sheet");
    }

  private:
    std::vector<live_events::Sheet> listed_;
    fs::path file_;
    std::shared_ptr<live_events::Runtime> runtime_;
    int polls_ = 0;
};

class InstantPrint final : public live_events::PreparedPrint {
  public:
    platform::Task<bool> submit() override { co_return true; }
};

class InstantPrinter final : public live_events::SheetPrinter {
  public:
    // Ignores the preset and the file, so no printer-side reading or conversion enters the
    // measurement.
    platform::Task<Result<std::unique_ptr<live_events::PreparedPrint>>> prepare(state::StoredPreset,
                                                                                fs::path,
                                                                                std::uint32_t,
                                                                                bool) override {
        co_return std::unique_ptr<live_events::PreparedPrint>(std::make_unique<InstantPrint>());
    }
};

// Holds the journal, the listing and the download that a benchmark reuses for all its rounds.
// `folder` is set by its initializer, before the constructor body writes into it.
struct Cycle {
    fs::path folder = bench_folder();
    live_events::Journal journal;
    std::vector<live_events::Sheet> listed;
    fs::path file;

    Cycle(std::int64_t items, std::size_t file_bytes) {
        journal.config.emplace();
        journal.config->event = "event-1";
        journal.config->include_existing = true;
        journal.config->preset = "preset-1";
        journal.watched = {"event-1"};
        for (std::int64_t n = 0; n < items; ++n) {
            live_events::Item item;
            item.event_id = "event-1";
            item.sheet = sheet_of(n);
            item.key = live_events::key(item.event_id, item.sheet.id);
            item.status = "submitted";
            // True for all items but the last: with 1,000 items, n = 0 to 998 are acknowledged and
            // n = 999 is left as the one still to do.
            item.acknowledged = n + 1 < items;
            item.message = "Sent to printer. Physical completion is not confirmed.";
            item.preset_name = "Front desk";
            item.created_at = 1767139200000ULL + static_cast<std::uint64_t>(n);
            // The attempt is made from the item before the item is moved into the journal; the
            // other way round it would read a moved-from object.
            journal.attempts.push_back(
                live_events::PrintAttempt::from_item(item, "attempt-" + std::to_string(n)));
            journal.items.push_back(std::move(item));
            listed.push_back(sheet_of(n));
        }
        // The one sheet without a journal item. With 1,000 items the journal knows ids 1 to 1000,
        // and this adds 1001.
        listed.push_back(sheet_of(items));
        file = folder / "download.pdf";
        // Written in pieces, so the fixture adds nothing to the peak it measures.
        std::ofstream out(file, std::ios::binary);
        const std::string piece(1024 * 1024, ' ');
        out << "%PDF-1.4\n";
        // Starts at 9, the length of the header just written, so the file ends at exactly
        // file_bytes. For 64 KiB that is a single write of 65,527 bytes; for 40 MiB it is 39 full
        // pieces and one of 1,048,567 bytes.
        for (std::size_t written = 9; written < file_bytes; written += piece.size())
            out.write(piece.data(),
                      static_cast<std::streamsize>(std::min(piece.size(), file_bytes - written)));
        (void)journal.save(folder / "printing");
    }
    ~Cycle() { fs::remove_all(folder); }

    // Can be called again and again: each call makes its own Runtime and service, so the poll
    // count starts at 0 and the stop request of the call before does not carry over.
    Status run(platform::AsyncRuntime& async) const {
        auto runtime = std::make_shared<live_events::Runtime>();
        live_events::View view;
        view.running = true;
        view.event_states.push_back({"event-1", std::nullopt, std::nullopt});
        runtime->set_view(view);
        state::StoredPreset preset;
        // This id has to match the preset named in the journal's config, just as "event-1" has to
        // be the same in the config, the items, the view and the watch's events.
        preset.preset.id = "preset-1";
        preset.preset.name = "Front desk";
        live_events::WatchRun watch{
            .service = std::make_shared<InstantService>(listed, file, runtime),
            .printer = std::make_shared<InstantPrinter>(),
            .group = {preset},
            .journal = journal,
            .root = folder / "printing",
            .backend_lock = std::make_shared<platform::AsyncLock>(),
            .runtime = runtime,
            .events = {"event-1"},
            .simulate = false,
            .tick = std::chrono::milliseconds(0)};
        // Takes the WatchRun by value, so the coroutine's own frame keeps it alive while the
        // executor works on it.
        auto wrapped = [](live_events::WatchRun run) -> platform::Task<std::optional<Status>> {
            co_return co_await live_events::run(std::move(run));
        };
        // get() blocks this thread until the watcher ends, so the executor must be run by another
        // thread. It also rethrows an exception from the coroutine; when it returns, the optional
        // holds a value and can be dereferenced.
        return *boost::asio::co_spawn(async.executor(), wrapped(std::move(watch)),
                                      boost::asio::use_future)
                    .get();
    }
};

void BM_OneCycleLocalWork(benchmark::State& bench) {
    // Built outside the timed loop, so writing the journal and the 64 KiB download is not
    // measured. `async` is declared after it and so is destroyed first, before the folder is
    // removed.
    const Cycle cycle(bench.range(0), 64 * 1024);
    platform::AsyncRuntime async;
    for (auto _ : bench) {
        if (Status ran = cycle.run(async); !ran)
            bench.SkipWithError(ran.error().c_str());
    }
}
BENCHMARK(BM_OneCycleLocalWork)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FortyMebibyteSheet(benchmark::State& bench) {
    // Only 10 journal items, so the 40 MiB file and not the journal dominates memory use.
    const Cycle cycle(10, 40 * 1024 * 1024);
    platform::AsyncRuntime async;
    // ru_maxrss is a high-water mark for the whole process and never falls. If both counters come
    // out equal, the sheet stayed below a peak reached earlier, perhaps by the benchmark above;
    // run this one alone to see its own peak.
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    for (auto _ : bench) {
        if (Status ran = cycle.run(async); !ran)
            bench.SkipWithError(ran.error().c_str());
    }
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    // From KiB to MiB: 61,440 is reported as 60.
    bench.counters["peak_rss_mib"] = static_cast<double>(after.ru_maxrss) / 1024.0;
    bench.counters["peak_before_mib"] = static_cast<double>(before.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_FortyMebibyteSheet)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
