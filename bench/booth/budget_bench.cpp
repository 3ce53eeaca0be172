// The print budget's check over 10,000 session records of one event, as every booth print runs it
// under the back-end lock, side by side with reading the same files alone.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "booth/print_budget.hpp"
#include "booth/session_file.hpp"
#include "interleaved.hpp"
#include "json/tree.hpp"
#include "platform/file_read.hpp"

namespace {

using json::Tree;

// Compares one budget check with plainly reading the session files it has to consider. Both sides
// use a single temporary data folder, created on first use, that holds an event library with print
// limits and one subfolder per session. The check must pass once before the comparison starts, so
// a refusal is reported as an error and not as a time.
constexpr int kSessions = 10'000;

// A data folder with limits on and kSessions records of two products each, removed at exit.
const std::filesystem::path& data_folder() {
    static const struct Folder {
        Folder() {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "corvanta-bench-XXXXXX").string();
            root = ::mkdtemp(pattern.data());
            // The limits leave ample room. Even with both products of every record counted, the
            // event holds 10,000 × (1 × 2 + 1) = 30,000 pages against a limit of 1,000,000.
            std::ofstream(root / "event-library.json")
                << R"({"events":[{"id":"event-1","settings":{"printLimits":true,)"
                   R"("eventPrintLimit":1000000,"sessionPrintLimit":100}}]})";
            for (int i = 0; i < kSessions; ++i) {
                const std::string id = "booth-18f3a" + std::to_string(100000 + i);
                const auto folder = root / "booth" / id;
                std::filesystem::create_directories(folder);
                // Every record belongs to event-1, the event the check asks about. One product is
                // submitted with two copies, the other is ready and has no copies key.
                const Tree record = {{"id", id},
                                     {"rootSessionId", id},
                                     {"eventId", "event-1"},
                                     {"createdAt", 1798709076082ULL + i},
                                     {"photos", {"/data/booth-photos/" + id + "/1.jpg"}},
                                     {"products",
                                      {{{"status", "submitted"},
                                        {"pages", 1},
                                        {"copies", 2},
                                        {"filePath", (folder / "strip.pdf").string()}},
                                       {{"status", "ready"},
                                        {"pages", 1},
                                        {"filePath", (folder / "magnets.pdf").string()}}}}};
                std::ofstream(folder / "session.json") << json::dump_compact(record);
            }
        }
        ~Folder() { std::filesystem::remove_all(root); }
        std::filesystem::path root;
    } folder;
    return folder.root;
}

// The baseline opens each session.json in turn and adds up the sizes without parsing. It returns
// false when nothing was read, so an empty folder does not pass as a successful round.
bool read_all(const std::filesystem::path& data) {
    std::size_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(booth::sessions_folder(data)))
        bytes += platform::read_whole_file(entry.path() / "session.json").bytes.size();
    benchmark::DoNotOptimize(bytes);
    return bytes > 0;
}

void check_beside_reading(benchmark::State& state) {
    const auto& data = data_folder();
    // This session has no record on disk. It shares only the event with the stored ones, not an
    // id.
    const Tree session = {{"id", "booth-new"}, {"eventId", "event-1"}};
    if (const Status fits = booth::check_budget(data, session, 1); !fits) {
        state.SkipWithError(("the check refused: " + fits.error()).c_str());
        return;
    }
    interleaved::compare(
        state,
        {{"check_budget", [&] { return booth::check_budget(data, session, 1).ok(); }},
         {"read_files", [&] { return read_all(data); }}},
        9);
    state.counters["sessions"] = kSessions;
}
BENCHMARK(check_beside_reading)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
