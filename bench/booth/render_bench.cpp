// The rendering helper on large photos: a 4-slot photo strip of four 24-megapixel JPEGs and a
// 6-photo magnet sheet, each a whole helper run, side by side with djpeg decoding the same JPEGs in
// the same run; and the helper's peak resident size for each.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "interleaved.hpp"
#include "platform/system_resource_folder.hpp"

namespace {

// Runs the rendering helper as a separate node process on large generated photos, once for time
// and once for memory. The fixture creates four JPEGs on first use, and write_request then gives
// each mode a work folder holding its input.json. The timing benchmark passes shell commands for
// the helper and for djpeg to the comparison, while the memory benchmark forks the helper itself
// and reads the usage that wait4 returns for that child.
constexpr int kPhotoWidth = 6000;
constexpr int kPhotoHeight = 4000;

struct Fixture {
    std::filesystem::path root;
    std::filesystem::path helper;
    std::vector<std::string> photos;  // four distinct JPEGs
};

std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// Stacks the slots from top to bottom with a gap of 2, each showing the photo of its own number.
// Four slots of height 34 start at y 2, 38, 74 and 110.
std::string slots_json(int count, double width, double height) {
    std::string slots;
    for (int i = 0; i < count; ++i) {
        slots += (i ? "," : "") + std::string(R"({"x":2,"y":)") +
                 std::to_string(2 + i * (height + 2)) + R"(,"width":)" + std::to_string(width) +
                 R"(,"height":)" + std::to_string(height) + R"(,"photoIndex":)" +
                 std::to_string(i) + "}";
    }
    return slots;
}

std::string photos_json(const std::vector<std::string>& photos) {
    std::string list;
    for (const std::string& photo : photos)
        list += (list.empty() ? "\"" : ",\"") + photo + "\"";
    return "[" + list + "]";
}

// The render request of a mode, as "input.json" of its own work folder.
std::filesystem::path write_request(const Fixture& fixture, const std::string& mode,
                                    const std::vector<std::string>& photos) {
    // The mode names the folder, so the strip and magnet requests do not overwrite each other. A
    // second call with the same mode rewrites the same input.json.
    const auto work = fixture.root / mode;
    std::filesystem::create_directories(work);
    // Both templates go into every request, whatever its mode.
    const std::string strip = R"({"id":"strip","width":50.8,"height":152.4,"slots":[)" +
                              slots_json(4, 46.8, 34) +
                              R"(],"textRect":{"x":2,"y":142,"width":46.8,"height":8}})";
    const std::string magnet = R"({"id":"magnet","width":76.2,"height":76.2,"slots":[)" +
                               slots_json(1, 72.2, 72.2) +
                               R"(],"textRect":{"x":2,"y":70,"width":72.2,"height":4}})";
    // The temporary stream closes at the end of this statement, so the request is complete before
    // a helper can be started on it.
    std::ofstream(work / "input.json")
        << R"({"mode":")" << mode << R"(","photos":)" << photos_json(photos)
        << R"(,"boothTemplate":)" << strip << R"(,"magnetTemplate":)" << magnet << "}";
    return work;
}

const Fixture& fixture() {
    static const Fixture made = [] {
        Fixture f;
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvanta-bench-XXXXXX").string();
        f.root = ::mkdtemp(pattern.data());
        f.helper = platform::resource_folder().value() / "windows";
        // Noise, so that the JPEGs cost what photos cost to decode.
        const std::string script =
            "const sharp=require('sharp');(async()=>{for(let i=1;i<=4;i++)await sharp({create:{"
            "width:" +
            std::to_string(kPhotoWidth) + ",height:" + std::to_string(kPhotoHeight) +
            ",channels:3,noise:{type:'gaussian',mean:128,sigma:40}}}).jpeg({quality:90})"
            ".toFile(process.argv[1]+'/photo-'+i+'.jpg');})()";
        // With node -e, require looks for packages from the current directory, hence the change to
        // the helper folder. The script sits in double quotes for the shell, so its JavaScript
        // uses single quotes only. The photo folder arrives as process.argv[1].
        const std::string command =
            "cd " + quoted(f.helper) + " && node -e \"" + script + "\" " + quoted(f.root);
        // Neither benchmark can run without the photos, so a failure ends the whole program.
        if (std::system(command.c_str()) != 0)
            std::abort();
        // These names must match the ones the script writes, photo-1.jpg to photo-4.jpg.
        for (int i = 1; i <= 4; ++i)
            f.photos.push_back((f.root / ("photo-" + std::to_string(i) + ".jpg")).string());
        return f;
    }();
    // Declared after the fixture and so destroyed before it, which keeps the root path valid while
    // the folder is being removed.
    static const struct Removal {
        ~Removal() { std::filesystem::remove_all(made.root); }
    } removal;
    return made;
}

// Repeats the first two photos to reach six. The djpeg side gets the same list, so both decode the
// same files.
std::vector<std::string> six_photos(const Fixture& f) {
    return {f.photos[0], f.photos[1], f.photos[2], f.photos[3], f.photos[0], f.photos[1]};
}

std::string helper_command(const Fixture& f, const std::filesystem::path& work) {
    return "node " + quoted(f.helper / "renderer.cjs") + " render " + quoted(work) + " " +
           quoted(work / "input.json") + " > /dev/null";
}

std::string djpeg_command(const std::vector<std::string>& photos) {
    // Starting with "true" lets every photo be appended in the same way. The first djpeg that
    // fails stops the chain and makes the whole command fail.
    std::string command = "true";
    for (const std::string& photo : photos)
        command += " && djpeg -outfile /dev/null '" + photo + "'";
    return command;
}

void strip_and_magnets_beside_djpeg(benchmark::State& state) {
    const Fixture& f = fixture();
    const auto strip = write_request(f, "booth", f.photos);
    const auto magnets = write_request(f, "magnets", six_photos(f));
    // Each helper run has a djpeg counterpart over the same photos: four for the strip, six for
    // the magnets.
    interleaved::compare(state,
                         {{"strip", interleaved::command(helper_command(f, strip))},
                          {"djpeg_four", interleaved::command(djpeg_command(f.photos))},
                          {"magnets", interleaved::command(helper_command(f, magnets))},
                          {"djpeg_six", interleaved::command(djpeg_command(six_photos(f)))}},
                         3);
    // 6000 × 4000 / 1,000,000 gives 24 megapixels.
    state.counters["photo_MP"] = kPhotoWidth * kPhotoHeight / 1e6;
}
BENCHMARK(strip_and_magnets_beside_djpeg)->Unit(benchmark::kMillisecond)->Iterations(1);

// The peak resident size of one helper run, as the kernel accounts it for the ended child.
double helper_peak_mib(const Fixture& f, const std::filesystem::path& work) {
    const pid_t child = ::fork();
    // Output is redirected in the child only, so the benchmark's own report is untouched. If node
    // cannot be started, _exit ends the child without running the inherited exit handlers, one of
    // which would remove the fixture folder the parent still needs.
    if (child == 0) {
        ::freopen("/dev/null", "w", stdout);
        const std::string script = (f.helper / "renderer.cjs").string();
        const std::string folder = work.string();
        const std::string request = (work / "input.json").string();
        ::execlp("node", "node", script.c_str(), "render", folder.c_str(), request.c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    // A child that could not be waited for, was killed by a signal or ended with a nonzero code,
    // such as 127 when node did not start, gives -1 in place of a size.
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    // Linux reports ru_maxrss in KiB, so 512,000 becomes 500 MiB.
    return usage.ru_maxrss / 1024.0;
}

void helper_peak_memory(benchmark::State& state) {
    const Fixture& f = fixture();
    const auto strip = write_request(f, "booth", f.photos);
    const auto magnets = write_request(f, "magnets", six_photos(f));
    for (auto _ : state) {
        state.counters["strip_peak_MiB"] = helper_peak_mib(f, strip);
        state.counters["magnets_peak_MiB"] = helper_peak_mib(f, magnets);
    }
}
BENCHMARK(helper_peak_memory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
