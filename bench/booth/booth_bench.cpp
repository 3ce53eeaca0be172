// The event library's check of the largest library the rules allow (500 events with every
// experience setting, 200 templates of 40 layers, near 10 MiB) side by side with the plain parse of
// the same bytes; and the session listing over 10,000 session folders, its time and its peak memory
// above the start.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "booth/library.hpp"
#include "booth/session_listing.hpp"
#include "interleaved.hpp"
#include "json/tree.hpp"
#include "support/peak_memory.hpp"

namespace {

using json::Tree;

// Times the validation of an event library and the listing of session folders on generated data.
// The first benchmark builds one large JSON text, parses it once, and compares validating that
// tree with parsing the text again. The other two share a temporary folder of 10,000 session
// records, made on first use: one times the listing, the other repeats it in a child process to
// see how far peak memory rises.
constexpr int kEvents = 500;
constexpr int kTemplates = 200;
constexpr int kLayers = 40;
constexpr int kSessions = 10'000;
// About 9.92 MiB, a little under the 10,485,760 bytes of 10 MiB. The padding in largest_library
// fills the text up to this size.
constexpr std::size_t kLibraryBytes = 10'400'000;

// Only pinSalt depends on the event number; the other values are the same for every event.
Tree full_settings(int event) {
    Tree settings = {{"photoCount", 4},
                     {"countdown", 5},
                     {"boothTemplateId", "template-0"},
                     {"magnetTemplateId", "template-1"},
                     {"digitalZoom", 1.5},
                     {"exposureEV", -0.5},
                     {"temperature", 5600},
                     {"tint", 10},
                     {"softening", 0.3},
                     {"videoSpeed", 2},
                     {"animationOpacity", 0.8},
                     {"keyTolerance", 0.2},
                     {"keySmoothness", 0.05},
                     {"enabledCaptureModes", {"photo", "gif", "boomerang", "video"}},
                     {"pinEnabled", true},
                     {"pinHash", std::string(64, 'a')},
                     {"pinSalt", "salt-of-event-" + std::to_string(event)},
                     {"sharingTimeout", 120},
                     {"disclaimerEnabled", true},
                     {"disclaimerText", std::string(400, 'd')},
                     {"surveyEnabled", true}};
    Tree welcome = Tree::array();
    for (int i = 0; i < 20; ++i)
        welcome.push_back({{"type", "text"},
                           {"x", i},
                           {"y", i},
                           {"width", 100},
                           {"height", 20},
                           {"rotation", 0},
                           {"fontSize", 24}});
    settings["welcomeLayers"] = std::move(welcome);
    Tree questions = Tree::array();
    for (int i = 0; i < 20; ++i)
        questions.push_back({{"id", "q" + std::to_string(i)},
                             {"title", "Question " + std::to_string(i)},
                             {"type", "choice"},
                             {"options", {"Yes", "No", "Maybe"}}});
    settings["surveyQuestions"] = std::move(questions);
    return settings;
}

// Even indexes give a booth template and odd ones a magnet template. The event settings rely on
// this: they name template-0 as their booth template and template-1 as their magnet template.
Tree full_template(int index) {
    Tree slots = Tree::array();
    // Slots start every 50 units and are 45 high, so the first begins at 5 and the eighth runs
    // from 355 to 400, above the text area at 420. With i % 4 the eight slots use photo indexes 0
    // to 3 twice, which fits the photoCount of 4 in the settings.
    for (int i = 0; i < 8; ++i)
        slots.push_back(
            {{"x", 5}, {"y", 5 + 50 * i}, {"width", 90}, {"height", 45}, {"photoIndex", i % 4}});
    Tree layers = Tree::array();
    for (int i = 0; i < kLayers; ++i)
        layers.push_back({{"id", "layer-" + std::to_string(i)},
                          {"type", "image"},
                          {"x", i},
                          {"y", i},
                          {"width", 50.5},
                          {"height", 20.25},
                          {"rotation", -45},
                          {"assetPath", "/data/booth-photos/asset-" + std::to_string(i) + ".png"}});
    return {{"id", "template-" + std::to_string(index)},
            {"name", "Template " + std::to_string(index)},
            {"kind", index % 2 == 0 ? "booth" : "magnet"},
            {"width", 100},
            {"height", 450},
            {"slots", std::move(slots)},
            {"textRect", {{"x", 5}, {"y", 420}, {"width", 90}, {"height", 25}}},
            {"layers", std::move(layers)}};
}

// The largest library: the rules' counts at their limits, padded in an unknown key up to near the
// size limit.
const std::string& largest_library() {
    // The lambda runs once, on the first call, and later calls get a reference to the same text.
    static const std::string text = [] {
        Tree library = {{"version", 1}, {"selectedEventId", "event-0"}};
        Tree events = Tree::array();
        for (int i = 0; i < kEvents; ++i)
            events.push_back({{"id", "event-" + std::to_string(i)},
                              {"name", "Event " + std::to_string(i)},
                              {"settings", full_settings(i)}});
        library["events"] = std::move(events);
        Tree templates = Tree::array();
        for (int i = 0; i < kTemplates; ++i)
            templates.push_back(full_template(i));
        library["templates"] = std::move(templates);
        library["notes"] = "";
        // Measured with an empty "notes" already in place, so the key and its quotes are counted.
        const std::size_t base = json::dump_compact(library).size();
        // Each added n is one byte that needs no escaping, so the final text hits the target
        // exactly: a base of 9,000,000 bytes gets 1,400,000 of them. The test also keeps the
        // unsigned subtraction from wrapping when the text is already large enough.
        if (base < kLibraryBytes)
            library["notes"] = std::string(kLibraryBytes - base, 'n');
        return json::dump_compact(library);
    }();
    return text;
}

void validate_beside_parse(benchmark::State& state) {
    const std::string& text = largest_library();
    // Parsed outside the comparison, so that the validate side works on a finished tree and
    // carries no parsing cost.
    const Tree library = json::parse_tree(text).value();
    // Tried once before any timing: a refused library could end the check early and give a time
    // that says nothing about a full pass.
    if (const Status valid = booth::validate_library(library); !valid) {
        state.SkipWithError(("the largest library does not pass: " + valid.error()).c_str());
        return;
    }
    // Each side returns whether it succeeded. Both capture by reference, so the text and the tree
    // must live until the comparison returns.
    interleaved::compare(
        state,
        {{"validate", [&library] { return booth::validate_library(library).ok(); }},
         {"parse", [&text] { return json::parse_tree(text).ok(); }}},
        5);
    state.counters["library_MiB"] = text.size() / 1048576.0;
}
BENCHMARK(validate_beside_parse)->Unit(benchmark::kMillisecond)->Iterations(1);

// kSessions session folders, each with a record of two products and a share, removed at exit.
const std::filesystem::path& data_folder() {
    // Built on the first call and shared by both listing benchmarks, which ask for it before their
    // loops.
    static const struct Folder {
        Folder() {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "corvanta-bench-XXXXXX").string();
            root = ::mkdtemp(pattern.data());
            for (int i = 0; i < kSessions; ++i) {
                // Starting from 100000 keeps the middle number at six digits for every session.
                // Session 7 becomes booth-18f3a100007-4d2-7.
                const std::string id =
                    "booth-18f3a" + std::to_string(100000 + i) + "-4d2-" + std::to_string(i);
                const auto folder = root / "booth" / id;
                std::filesystem::create_directories(folder);
                // createdAt grows by one per session, so no two records share a time. The photo
                // and PDF paths are only text in the record; the one file written to each folder
                // is session.json.
                const Tree record = {
                    {"id", id},
                    {"rootSessionId", id},
                    {"eventId", "event-1"},
                    {"eventName", "Wedding"},
                    {"createdAt", 1798709076082ULL + i},
                    {"photos",
                     {"/data/booth-photos/" + id + "/1.jpg",
                      "/data/booth-photos/" + id + "/2.jpg"}},
                    {"products",
                     {{{"label", "Фотобудка"},
                       {"status", "submitting"},
                       {"pages", 1},
                       {"filePath", (folder / "strip.pdf").string()}},
                      {{"label", "Магниты"},
                       {"status", "ready"},
                       {"pages", 1},
                       {"filePath", (folder / "magnets.pdf").string()}}}},
                    {"shares", {{{"id", "share-1"}, {"status", "pending"}}}},
                    {"guestData", {{"answers", {{{"question", "Name"}, {"value", "Ann"}}}}}},
                    {"media", Tree::array()}};
                // The temporary stream closes at the end of this statement, so the record is
                // complete on disk and only one file is open at a time.
                std::ofstream(folder / "session.json") << json::dump_compact(record);
            }
        }
        ~Folder() { std::filesystem::remove_all(root); }
        std::filesystem::path root;
    } folder;
    return folder.root;
}

void list_sessions(benchmark::State& state) {
    const auto& data = data_folder();
    std::size_t listed = 0;
    for (auto _ : state) {
        // The tree is created and destroyed within the iteration, so the time includes releasing
        // it.
        const Tree listing = booth::list_sessions(data);
        listed = listing.size();
        benchmark::DoNotOptimize(listing.size());
    }
    state.counters["sessions"] = static_cast<double>(listed);
}
BENCHMARK(list_sessions)->Unit(benchmark::kMillisecond);

// One listing in a child process whose peak resident size is reset first, so that the peak it
// reports belongs to the listing alone.
void list_sessions_peak_memory(benchmark::State& state) {
    // Fetched in the parent, so creating the 10,000 folders adds nothing to the child's own
    // growth.
    const auto& data = data_folder();
    for (auto _ : state) {
        // An empty result means the child failed; the benchmark then reports an error and the
        // counter shows 0.
        const std::optional<long> peak_kib = peak_memory::in_child([&] {
            // Free pages the parent left resident would hide what the listing takes.
            ::malloc_trim(0);
            // The listing is freed when the inner function ends, but a peak does not fall again,
            // so its largest size still counts.
            return peak_memory::peak_above_start_kib([&] {
                const Tree listing = booth::list_sessions(data);
                benchmark::DoNotOptimize(listing.size());
            });
        });
        if (!peak_kib)
            state.SkipWithError("child failed");
        // The peak comes in KiB, so 2,048 is reported as 2 MiB.
        state.counters["peak_above_start_MiB"] = peak_kib.value_or(0) / 1024.0;
    }
}
BENCHMARK(list_sessions_peak_memory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
