// The watcher's per-cycle journal work and the catalog cache read: a poll of 10,000 sheets taken
// into a journal that knows them all and into an empty one, beside computing the 10,000 keys
// alone; fair_pending over 10,000 items of 20 events; read_catalog_cache of a 40 MiB sheet beside
// sha256sum of the same file, with the peak resident memory over the file size.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "live_events/fair_turns.hpp"
#include "live_events/intake.hpp"
#include "live_events/sheet_cache.hpp"
#include "platform/crypto_sha256.hpp"

namespace {

// 40 × 1024 × 1024 bytes. It is both the size of the stored file and the divisor for the
// throughput and memory figures, so they stay in step when it changes.
constexpr std::size_t largest_sheet = 41943040;

// The ids run from 1 to count without repeating, so within one event each sheet counts as a
// separate one.
std::vector<live_events::Sheet> poll_of(std::int64_t count) {
    std::vector<live_events::Sheet> sheets;
    const std::string digest = platform::sha256_hex(std::string_view("sheet"));
    for (std::int64_t n = 0; n < count; ++n) {
        sheets.push_back({std::to_string(n + 1), "sheet-" + std::to_string(n) + ".pdf", digest,
                          5000, 1, "2026-01-02T03:04:05Z", false});
    }
    return sheets;
}

void BM_IngestKnownPoll(benchmark::State& bench) {
    const auto poll = poll_of(bench.range(0));
    // This untimed first ingest fills the journal with the whole poll. The timed ones use the same
    // event and sheet ids, so they meet sheets the journal has already taken in.
    live_events::Journal journal;
    (void)journal.ingest("event-1", poll, "Front desk", false);
    for (auto _ : bench) {
        bench.PauseTiming();
        // ingest is handed the vector by move, so each iteration needs its own copy; it is made
        // while the clock is stopped, and poll stays whole for the next one.
        auto again = poll;
        bench.ResumeTiming();
        benchmark::DoNotOptimize(journal.ingest("event-1", std::move(again), "Front desk", false));
    }
    // Lets the reader check the run: the figure equals the poll size as long as the repeated polls
    // added no items.
    bench.counters["items"] = static_cast<double>(journal.items.size());
}
BENCHMARK(BM_IngestKnownPoll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_IngestNewPoll(benchmark::State& bench) {
    const auto poll = poll_of(bench.range(0));
    for (auto _ : bench) {
        bench.PauseTiming();
        // A journal kept from the iteration before would already know the sheets, so each one
        // starts empty. It is destroyed at the end of the body with the clock running, so freeing
        // its items is part of the figure.
        live_events::Journal journal;
        auto fresh = poll;
        bench.ResumeTiming();
        benchmark::DoNotOptimize(journal.ingest("event-1", std::move(fresh), "Front desk", false));
    }
}
BENCHMARK(BM_IngestNewPoll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Uses the event id and sheets of the two ingest benchmarks, so its time can be set against theirs
// to see how much of an ingest the keys could account for.
void BM_KeysAlone(benchmark::State& bench) {
    const auto poll = poll_of(bench.range(0));
    for (auto _ : bench) {
        for (const auto& sheet : poll)
            benchmark::DoNotOptimize(live_events::key("event-1", sheet.id));
    }
}
BENCHMARK(BM_KeysAlone)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// 10,000 items spread over 20 events, most of them printed, the last ones of each event queued.
void BM_FairPending(benchmark::State& bench) {
    live_events::Journal journal;
    std::vector<std::string> events;
    for (int e = 0; e < 20; ++e)
        events.push_back("event-" + std::to_string(e));
    const auto poll = poll_of(10000);
    for (std::size_t n = 0; n < poll.size(); ++n) {
        live_events::Item item;
        // 10,000 items over 20 events give each event 500, interleaved: event-7 owns items 7, 27,
        // 47 and so on up to 9987.
        item.event_id = events[n % events.size()];
        item.sheet = poll[n];
        item.key = live_events::key(item.event_id, item.sheet.id);
        // The last 1,000 items are the queued ones, 50 for each event. For event-7 they are items
        // 9007 to 9987, behind 450 submitted ones, so the queued work lies at the far end of the
        // list.
        item.status = n < 9000 ? "submitted" : "queued";
        journal.items.push_back(std::move(item));
    }
    // The config has to be created before last_event can be set. The event named is one of the 20,
    // neither the first nor the last.
    journal.config.emplace();
    journal.config->last_event = "event-7";
    for (auto _ : bench)
        benchmark::DoNotOptimize(live_events::fair_pending(journal, events));
}
BENCHMARK(BM_FairPending)->Unit(benchmark::kMicrosecond);

// Keeps one 40 MiB sheet in a catalog cache of its own for as long as the object lives. The
// readers must ask for event-1 and sheet 9, the pair it is stored under.
class CachedSheet {
  public:
    CachedSheet() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvanta-bench-XXXXXX").string();
        account_ = ::mkdtemp(pattern.data());
        std::string bytes = "%PDF-";
        // Pads the five header bytes with x to exactly the wanted size; the result starts like a
        // PDF but holds no document.
        bytes.resize(largest_sheet, 'x');
        const live_events::Sheet sheet{"9", "sheet.pdf", "", 0, 1, "2026-01-02T03:04:05Z", true};
        auto stored = live_events::store_catalog_cache(account_, "event-1", sheet, bytes);
        if (!stored)
            std::abort();
        // The path is taken from the store's answer, so sha256sum reads the very file that the
        // cache wrote.
        file_ = stored->file;
    }
    ~CachedSheet() { std::filesystem::remove_all(account_); }
    const std::filesystem::path& account() const { return account_; }
    const std::filesystem::path& file() const { return file_; }

  private:
    std::filesystem::path account_;
    std::filesystem::path file_;
};

void BM_ReadCatalogCache40MiB(benchmark::State& bench) {
    const CachedSheet cached;
    for (auto _ : bench) {
        auto read = live_events::read_catalog_cache(cached.account(), "event-1", "9");
        // Two conditions: the read itself must succeed, and it must have found a sheet. An empty
        // answer counts as a failure too.
        if (!read || !*read)
            bench.SkipWithError("the cached sheet did not read back");
    }
    bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * largest_sheet));
}
BENCHMARK(BM_ReadCatalogCache40MiB)->UseRealTime()->Unit(benchmark::kMillisecond);

// Each iteration starts a shell and sha256sum, and that start-up is in the figure. The work
// happens in another process, whose processor time is not counted here, hence the wall clock.
void BM_Sha256sumOfTheSameFile(benchmark::State& bench) {
    const CachedSheet cached;
    const std::string command = "sha256sum '" + cached.file().string() + "' > /dev/null";
    for (auto _ : bench) {
        if (std::system(command.c_str()) != 0)
            bench.SkipWithError("sha256sum failed");
    }
    bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * largest_sheet));
}
BENCHMARK(BM_Sha256sumOfTheSameFile)->UseRealTime()->Unit(benchmark::kMillisecond);

// The field is passed with its colon and must start the line. stol skips the blanks and stops at
// the unit, so "VmRSS:   2048 kB" gives 2048. A missing field gives -1.
long status_kib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    }
    return -1;
}

// One read in a child whose peak resident size is reset first, so the peak belongs to the read.
void BM_ReadCatalogCachePeakMemory(benchmark::State& bench) {
    const CachedSheet cached;
    for (auto _ : bench) {
        int pipe_fds[2];
        if (::pipe(pipe_fds) != 0)
            std::abort();
        const pid_t child = ::fork();
        if (child == 0) {
            // Writing 5 here makes Linux reset the process's peak resident size to its current
            // size. The unnamed stream closes at the end of the statement, so the reset has
            // happened before the next line measures.
            std::ofstream("/proc/self/clear_refs") << "5";
            const long before = status_kib("VmRSS:");
            const bool read = [&] {
                auto answer = live_events::read_catalog_cache(cached.account(), "event-1", "9");
                return answer && *answer;
            }();
            // The answer has been freed by now, but VmHWM still holds the highest point reached.
            // Subtracting the starting size removes the pages inherited through fork; -1 tells the
            // parent that the read failed.
            const long peak = read ? status_kib("VmHWM:") - before : -1;
            // The child leaves through _exit, which runs no destructors, so the cached sheet's
            // folder stays in place for the parent and the next iteration.
            if (::write(pipe_fds[1], &peak, sizeof peak) != sizeof peak)
                ::_exit(1);
            ::_exit(0);
        }
        long peak_kib = -1;
        if (::read(pipe_fds[0], &peak_kib, sizeof peak_kib) != sizeof peak_kib || peak_kib < 0)
            bench.SkipWithError("the child's read failed");
        ::close(pipe_fds[0]), ::close(pipe_fds[1]);
        ::waitpid(child, nullptr, 0);
        bench.counters["peak_MiB"] = peak_kib / 1024.0;
        // A peak of 40,960 KiB above the start gives 40 MiB and a ratio of 1.0, one whole copy of
        // the file in memory. Both counters keep the value of the last iteration.
        bench.counters["peak_per_file"] = peak_kib * 1024.0 / largest_sheet;
    }
}
BENCHMARK(BM_ReadCatalogCachePeakMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
