// Canonical form and signature of a preset; loading and saving a full state.json.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "assistant/preset_signature.hpp"
#include "state/saved_state.hpp"

namespace {

// The index keeps the ids and names distinct. The quotation marks inside the name make the JSON
// writer escape characters, as a name typed by a user may.
state::StoredPreset sample_preset(int index) {
    state::StoredPreset stored;
    stored.preset = {"preset-" + std::to_string(index),
                     "Gallery print \"" + std::to_string(index) + "\"",
                     "win-" + std::string(64, 'a'),
                     "Office Photo Printer",
                     97.25,
                     index % 2 == 0,
                     -1.5,
                     0.75,
                     300.0,
                     true,
                     state::PrintSummary{"iso_a4_210x297mm", 210, 297, "portrait", 1,
                                         "Office Photo Printer", "color"},
                     {}};
    stored.snapshot_id = "snapshot-" + std::to_string(index);
    return stored;
}

// A state with 100 presets and 100 jobs, the same on every call, so the load and save benchmarks
// work on equal content.
state::SavedState full_state() {
    state::SavedState saved;
    for (int i = 0; i < 100; ++i)
        saved.presets.push_back(sample_preset(i));
    // Has to name one of the presets added above, which run from preset-0 to preset-99.
    saved.selected_preset_id = "preset-3";
    for (int i = 0; i < 100; ++i) {
        saved.jobs.push_back(
            {"Office Photo Printer", 2, "/home/user/Pictures/print-" + std::to_string(i) + ".pdf",
             "manual", "job-" + std::to_string(i), "print-" + std::to_string(i) + ".pdf",
             "Gallery print", "submitted",
             "Submitted to the Windows print queue. Check the printer for the physical result.",
             1767139200000ULL + static_cast<uint64_t>(i)});
    }
    return saved;
}

// mkdtemp creates the folder and puts its name into pattern, so each call yields a new, empty one.
// The caller has to remove it.
std::filesystem::path bench_folder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "corvanta-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data());
}

void BM_CanonicalForm(benchmark::State& bench) {
    // Built once ahead of the loop, so the timing covers only the writing of the JSON text.
    state::StoredPreset preset = sample_preset(1);
    for (auto _ : bench)
        benchmark::DoNotOptimize(json::to_compact(preset));
}
BENCHMARK(BM_CanonicalForm);

void BM_PresetSignature(benchmark::State& bench) {
    // The same preset as in BM_CanonicalForm, so the two times can be compared directly.
    state::StoredPreset preset = sample_preset(1);
    for (auto _ : bench)
        benchmark::DoNotOptimize(assistant::preset_signature(preset));
}
BENCHMARK(BM_PresetSignature);

void BM_LoadState(benchmark::State& bench) {
    auto folder = bench_folder();
    // The file is saved once, untimed, for every iteration to load. If that fails, the skip keeps
    // the loop from running, and control still reaches the removal of the folder.
    if (!state::save_state(folder, full_state()).ok())
        bench.SkipWithError("save failed");
    for (auto _ : bench) {
        // The loaded state is local to the body, so each iteration reads the file anew and its
        // time includes freeing the 100 presets and 100 jobs.
        auto loaded = state::load_state(folder);
        benchmark::DoNotOptimize(loaded);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadState)->Unit(benchmark::kMicrosecond);

void BM_SaveState(benchmark::State& bench) {
    auto folder = bench_folder();
    // Every iteration saves this one state to the same folder, so from the second on the save
    // meets the file left by the one before.
    state::SavedState saved = full_state();
    for (auto _ : bench) {
        if (!state::save_state(folder, saved).ok())
            bench.SkipWithError("save failed");
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SaveState)->Unit(benchmark::kMicrosecond);

}  // namespace
