// Saving a capture of 30 camera frames of 3 MiB each (4 MiB of Base64 text apiece): wall time side
// by side with `base64 -d` decoding the same text in the same run, and the peak memory the save
// holds above what the frames' text already takes, which the batch limits bound at twice the batch.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "booth/capture.hpp"
#include "interleaved.hpp"
#include "platform/crypto_base64.hpp"
#include "support/peak_memory.hpp"

namespace {

constexpr std::size_t kFrames = 30;
constexpr std::size_t kFrameBytes = 3 * 1024 * 1024;

struct Fixture {
    std::filesystem::path root;
    json::Tree frames;
    std::size_t text_bytes = 0;
};

std::string marked_frame(std::size_t n) {
    std::string frame(kFrameBytes, static_cast<char>('a' + n % 26));
    frame.replace(0, 3, "\xFF\xD8\xFF");
    frame.replace(frame.size() - 2, 2, "\xFF\xD9");
    return frame;
}

const Fixture& fixture() {
    static const Fixture made = [] {
        Fixture f;
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvanta-bench-XXXXXX").string();
        f.root = ::mkdtemp(pattern.data());
        std::ofstream(f.root / "event-library.json") << R"({"events":[{"id":"bench"}]})";
        f.frames = json::Tree::array();
        // 3 MiB is a multiple of three: the frames' texts join into one Base64 text.
        std::ofstream text(f.root / "frames.b64", std::ios::binary);
        for (std::size_t n = 0; n < kFrames; ++n) {
            std::string encoded = platform::base64_encode(marked_frame(n));
            text << encoded;
            f.text_bytes += encoded.size();
            f.frames.push_back(std::move(encoded));
        }
        return f;
    }();
    static const struct Removal {
        ~Removal() { std::filesystem::remove_all(made.root); }
    } removal;
    return made;
}

bool save_once(const Fixture& f) {
    const std::filesystem::path data = f.root / "data";
    std::filesystem::create_directories(data);
    std::filesystem::copy_file(f.root / "event-library.json", data / "event-library.json",
                               std::filesystem::copy_options::overwrite_existing);
    const bool saved = booth::save_capture(data, "bench", f.frames, nullptr).ok();
    std::filesystem::remove_all(data);
    return saved;
}

void save_capture_beside_base64(benchmark::State& state) {
    const Fixture& f = fixture();
    interleaved::compare(
        state,
        {{"save_capture", [&f] { return save_once(f); }},
         {"base64_d", interleaved::command("base64 -d '" + (f.root / "frames.b64").string() +
                                           "' > /dev/null")}},
        3);
    state.counters["batch_text_MiB"] = f.text_bytes / 1048576.0;
}
BENCHMARK(save_capture_beside_base64)->Unit(benchmark::kMillisecond)->Iterations(1);

// In a child, so that its high-water mark starts from the frames' text alone.
void save_capture_peak_memory(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        const std::optional<long> above = peak_memory::in_child([&] {
            // Free heap pages inherited from earlier rounds would hide the save's own growth.
            ::malloc_trim(0);
            bool saved = false;
            const long kib = peak_memory::peak_above_start_kib([&] { saved = save_once(f); });
            return saved ? kib : -1;
        });
        state.counters["peak_above_start_MiB"] = above.value_or(0) / 1024.0;
        state.counters["batch_decoded_MiB"] = kFrames * kFrameBytes / 1048576.0;
    }
}
BENCHMARK(save_capture_peak_memory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
