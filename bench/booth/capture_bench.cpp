// Saving a capture of 30 camera frames of 3 MiB each (4 MiB of Base64 text apiece): wall time side
// by side with `base64 -d` decoding the same text in the same run, and the peak memory the save
// holds above what the frames' text already takes, which the batch limits bound at twice the batch.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "booth/capture.hpp"
#include "interleaved.hpp"
#include "platform/crypto_base64.hpp"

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

// A status field of this process in KiB ("VmRSS", "VmHWM").
long status_kib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field + ":"))
            return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// In a child, so that its high-water mark starts from the frames' text alone.
void save_capture_peak_memory(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        int channel[2];
        if (::pipe(channel) != 0)
            state.SkipWithError("pipe failed");
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(channel[0]);
            // Free heap pages inherited from earlier rounds would hide the save's own growth.
            ::malloc_trim(0);
            std::ofstream("/proc/self/clear_refs") << "5";  // resets VmHWM to the current size
            const long start = status_kib("VmRSS");
            const bool saved = save_once(f);
            const long above = saved ? status_kib("VmHWM") - start : -1;
            const std::string text = std::to_string(above);
            [[maybe_unused]] const ssize_t put = ::write(channel[1], text.data(), text.size());
            ::_exit(saved ? 0 : 1);
        }
        ::close(channel[1]);
        char buffer[32] = {};
        [[maybe_unused]] const ssize_t got = ::read(channel[0], buffer, sizeof buffer - 1);
        ::close(channel[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        state.counters["peak_above_start_MiB"] = std::atol(buffer) / 1024.0;
        state.counters["batch_decoded_MiB"] = kFrames * kFrameBytes / 1048576.0;
    }
}
BENCHMARK(save_capture_peak_memory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
