// The hot folder's per-turn work on a folder of 10,000 files, side by side with find(1) listing
// the same metadata, the memory the stability state keeps for them, and saving journals of 100,
// 1,000 and 10,000 entries.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "automation/journal.hpp"
#include "automation/scan.hpp"

namespace {

// Measures the automation code through four benchmarks. Three of them work on one folder of 10,000
// small files, which is created when a benchmark first asks for it: one scans it and feeds a
// stability state, one has find list it, and one reads the allocator's counters around a fresh
// stability state. The last builds journals in memory and times only their saving, in a temporary
// folder of its own.
constexpr int kFiles = 10'000;

// Each call makes a new directory, which the caller has to remove. mkdtemp writes the final name
// over the X characters, so the pattern must be a modifiable string, and the result is copied into
// the path before that string goes away.
std::filesystem::path bench_folder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "corvanta-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data());
}

// One folder of kFiles small PDFs for the whole run, removed at exit.
const std::string& incoming_folder() {
    // A function-local static is built on the first call. Callers ask for the folder before their
    // timed loop, so creating the files is never part of a measurement.
    static const struct Folder {
        Folder() : root(bench_folder()) {
            for (int i = 0; i < kFiles; ++i)
                std::ofstream(root / ("print-" + std::to_string(i) + ".pdf")) << "%PDF-1.7\n";
        }
        ~Folder() { std::filesystem::remove_all(root); }
        std::filesystem::path root;
    } folder;
    static const std::string path = folder.root.string();
    return path;
}

void BM_ScanAndReady(benchmark::State& bench) {
    const std::string& folder = incoming_folder();
    // The state outlives the iterations: the first one meets 10,000 new files, and the later ones
    // find the same files again, as repeated turns over an unchanged folder do.
    automation::Stability stability;
    const automation::Baseline baseline;
    for (auto _ : bench) {
        // Scanning sits inside the loop, so the reported time covers the listing and the stability
        // update together.
        auto files = automation::scan(folder);
        if (!files) {
            bench.SkipWithError(files.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(stability.ready(std::move(*files), baseline));
    }
    bench.counters["files"] = kFiles;
}
BENCHMARK(BM_ScanAndReady)->Unit(benchmark::kMillisecond);

void BM_FindListing(benchmark::State& bench) {
    // find prints size, modification time and inode for each entry. The doubled backslash leaves a
    // backslash and an n for find itself to turn into a line break. The time includes starting the
    // shell and find.
    const std::string command =
        "find " + incoming_folder() + " -maxdepth 1 -printf '%s %T@ %i\\n' > /dev/null";
    for (auto _ : bench) {
        if (std::system(command.c_str()) != 0) {
            bench.SkipWithError("find failed");
            return;
        }
    }
    bench.counters["files"] = kFiles;
}
BENCHMARK(BM_FindListing)->Unit(benchmark::kMillisecond);

// Heap bytes the stability state holds once it has seen every file.
void BM_StabilityMemory(benchmark::State& bench) {
    const auto files = automation::scan(incoming_folder()).value();
    std::size_t held = 0;
    for (auto _ : bench) {
        // uordblks counts the bytes in allocated heap blocks. The listing was made before this
        // point, so it is already part of the starting figure.
        const std::size_t before = mallinfo2().uordblks;
        {
            // The inner scope destroys the state before the next iteration takes its starting
            // figure. The difference has to be read while the state is still alive.
            automation::Stability stability;
            stability.ready(files, {});
            held = mallinfo2().uordblks - before;
            benchmark::DoNotOptimize(stability);
        }
    }
    bench.counters["stability_bytes"] = static_cast<double>(held);
    bench.counters["bytes_per_file"] = static_cast<double>(held) / kFiles;
}
BENCHMARK(BM_StabilityMemory)->Iterations(3);

automation::Journal journal_of(int entries) {
    automation::Journal journal;
    journal.config = automation::AutomationConfig{.preset_id = "preset-1",
                                                  .preset_ids = {"preset-1", "preset-2"},
                                                  .incoming_folder = "/home/user/Hot/Incoming",
                                                  .sent_folder = "/home/user/Hot/Sent",
                                                  .include_existing = false};
    journal.rotation_ids = {"preset-1", "preset-2"};
    for (int i = 0; i < entries; ++i) {
        const std::string name = "print-" + std::to_string(i) + ".pdf";
        // Designated initialisers must follow the order in which the members are declared, so a
        // new field goes in at its declared place. Entries differ only by the number in id, source
        // and archive_destination: two entries give print-0.pdf and print-1.pdf.
        journal.entries.push_back(automation::Entry{
            .copies = 1,
            .id = "auto-18a2b3c4d5e6f708-3039-" + std::to_string(i),
            .source = "/home/user/Hot/Incoming/" + name,
            .incoming_folder = "/home/user/Hot/Incoming",
            .sent_folder = "/home/user/Hot/Sent",
            .stamp = {.len = 123456,
                      .modified_ns = 1767139200123456789ULL,
                      .device = 1767139200000000000ULL,
                      .inode = 393217},
            .sha256 = std::string(64, 'c'),
            .extension = "pdf",
            .preset_name = "Gallery print",
            .printer_name = "Office Photo Printer",
            .preset_id = "preset-1",
            .status = automation::Status::Archived,
            .message = "Archived after submission to the operating system. Physical printing is "
                       "not confirmed.",
            .created_at = 1767139200123ULL,
            .archive_destination = "/home/user/Hot/Sent/" + name});
    }
    return journal;
}

void BM_JournalSave(benchmark::State& bench) {
    // The Arg value arrives as range(0). The journal is complete before the loop starts, so
    // building it is not timed.
    const automation::Journal journal = journal_of(static_cast<int>(bench.range(0)));
    const std::filesystem::path folder = bench_folder();
    for (auto _ : bench) {
        if (!journal.save(folder)) {
            bench.SkipWithError("save failed");
            break;
        }
    }
    bench.counters["bytes"] =
        static_cast<double>(std::filesystem::file_size(folder / "automation.json"));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_JournalSave)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
