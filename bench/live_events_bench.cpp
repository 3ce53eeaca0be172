// Journals of 1,000 and 10,000 items with as many attempts: load, save, one idle state poll, and
// beside them writing the same bytes with write, fsync and rename every time.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "live_events/state_refresh.hpp"
#include "platform/crypto_sha256.hpp"
#include "platform/file_read.hpp"
#include "state/atomic_write.hpp"

namespace {

// mkdtemp writes the folder's real name over the six X in pattern itself, so it needs a writable
// string that ends in them; the returned path is copied out before pattern is destroyed.
std::filesystem::path bench_folder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "corvanta-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data());
}

live_events::Journal journal_of(std::int64_t count) {
    live_events::Journal journal;
    // One digest serves every sheet, so the items differ in their ids and names but not in their
    // content hash.
    const std::string digest = platform::sha256_hex(std::string_view("sheet"));
    for (std::int64_t n = 0; n < count; ++n) {
        live_events::Item item;
        // Spreads the items over 20 events: items 0, 20 and 40 all belong to event-0. Sheet ids
        // run from 1 to count without repeating, so no two items share both event and sheet.
        item.event_id = "event-" + std::to_string(n % 20);
        item.sheet = {std::to_string(n + 1),
                      "sheet-" + std::to_string(n) + ".pdf",
                      digest,
                      5000,
                      1,
                      std::nullopt,
                      false};
        // The key is made from the event id and the sheet id, so both have to be filled in before
        // this line.
        item.key = live_events::key(item.event_id, item.sheet.id);
        item.status = "submitted";
        item.message = "Sent to printer. Physical completion is not confirmed.";
        item.preset_name = "Front desk";
        item.created_at = 1767139200000ULL + static_cast<std::uint64_t>(n);
        item.preset_id = "preset-1";
        item.printer_id = "printer-1";
        item.printer_name = "Office Photo Printer";
        // The attempt is taken from the item while it is still whole; the push below moves the
        // item away.
        journal.attempts.push_back(
            live_events::PrintAttempt::from_item(item, "attempt-" + std::to_string(n)));
        journal.items.push_back(std::move(item));
    }
    return journal;
}

// Puts a saved journal on disk before a benchmark's loop starts and removes its folder when the
// benchmark returns, so neither the building nor the clean-up is timed. Hold it as a local for the
// whole benchmark: the folder lives only as long as the object.
class JournalFixture {
  public:
    explicit JournalFixture(std::int64_t count) : folder_(bench_folder()) {
        (void)journal_of(count).save(folder_);
    }
    ~JournalFixture() { std::filesystem::remove_all(folder_); }
    const std::filesystem::path& folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
};

void BM_JournalLoad(benchmark::State& bench) {
    const JournalFixture fixture(bench.range(0));
    for (auto _ : bench)
        benchmark::DoNotOptimize(live_events::Journal::load(fixture.folder()));
}
BENCHMARK(BM_JournalLoad)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_JournalSaveUnchanged(benchmark::State& bench) {
    const JournalFixture fixture(bench.range(0));
    // The journal comes from the very folder it is saved back to and is not touched in between, so
    // each timed save is given what the files already hold.
    const auto journal = live_events::Journal::load(fixture.folder());
    for (auto _ : bench)
        benchmark::DoNotOptimize(journal->save(fixture.folder()));
}
BENCHMARK(BM_JournalSaveUnchanged)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_JournalSaveChanged(benchmark::State& bench) {
    const JournalFixture fixture(bench.range(0));
    auto journal = live_events::Journal::load(fixture.folder());
    std::uint64_t turn = 0;
    for (auto _ : bench) {
        // The counter gives the last item a new value in every iteration. With a fixed value, only
        // the first save would have a change to store. back() needs at least one item, which both
        // sizes provide.
        journal->items.back().created_at = ++turn;
        benchmark::DoNotOptimize(journal->save(fixture.folder()));
    }
}
BENCHMARK(BM_JournalSaveChanged)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_IdleStatePoll(benchmark::State& bench) {
    const JournalFixture fixture(bench.range(0));
    // One runtime serves all the polls, so that whatever refresh_state leaves in it is there for
    // the next one; a new runtime in each iteration would make every poll a first poll.
    live_events::Runtime runtime;
    for (auto _ : bench) {
        benchmark::DoNotOptimize(
            live_events::refresh_state(runtime, fixture.folder(), events_api::Source::Corvanta));
    }
}
BENCHMARK(BM_IdleStatePoll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// What saving on every poll costs: both files written, flushed and renamed each time.
void BM_WriteFsyncRenameSameBytes(benchmark::State& bench) {
    const JournalFixture fixture(bench.range(0));
    const auto journal_path = fixture.folder() / live_events::journal_file_name;
    const auto attempts_path = fixture.folder() / live_events::attempts_file_name;
    // Both files are read once, ahead of the loop, so only the writing is timed and the bytes
    // written are those the fixture saved.
    const std::string journal_bytes = platform::read_whole_file(journal_path).bytes;
    const std::string attempts_bytes = platform::read_whole_file(attempts_path).bytes;
    bench.counters["bytes"] = static_cast<double>(journal_bytes.size() + attempts_bytes.size());
    for (auto _ : bench) {
        benchmark::DoNotOptimize(state::atomic_write(attempts_path, attempts_bytes));
        benchmark::DoNotOptimize(state::atomic_write(journal_path, journal_bytes));
    }
}
BENCHMARK(BM_WriteFsyncRenameSameBytes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
