// The rendering helper's composite of one 16000 × 16000 camera frame (a JPEG within the capture
// limits) with a sticker, beside a sharp script that makes the same composite in one pipeline, in
// the same run: the wall time and the peak resident size of each process, and whether the two PNGs
// hold the same bytes (so the same pixels).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "interleaved.hpp"
#include "platform/system_resource_folder.hpp"

namespace {

constexpr int kSide = 16000;

struct Fixture {
    std::filesystem::path root;
    std::filesystem::path helper;
    std::filesystem::path photo;
    std::filesystem::path sticker;
    std::uintmax_t photo_bytes = 0;
};

std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// Runs a script with the helper's packages; false when it failed.
bool node_script(const Fixture& f, const std::string& script, const std::string& arguments) {
    const std::string command =
        "cd " + quoted(f.helper) + " && node -e \"" + script + "\" " + arguments + " > /dev/null";
    return std::system(command.c_str()) == 0;
}

const Fixture& fixture() {
    static const Fixture made = [] {
        Fixture f;
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvanta-bench-XXXXXX").string();
        f.root = ::mkdtemp(pattern.data());
        f.helper = platform::resource_folder().value() / "windows";
        f.photo = f.root / "frame.jpg";
        f.sticker = f.root / "sticker.png";
        // Smooth noise scaled up: a frame that costs what a photo costs to decode, in a few MB.
        const std::string script =
            "const sharp=require('sharp');(async()=>{const a=process.argv.slice(1);"
            "const n=await sharp({create:{width:24,height:24,channels:3,noise:{type:'gaussian',"
            "mean:128,sigma:60}}}).png().toBuffer();"
            "await sharp(n).resize(" +
            std::to_string(kSide) + "," + std::to_string(kSide) +
            ").jpeg({quality:75}).toFile(a[0]);"
            "await sharp({create:{width:256,height:256,channels:4,background:'#ff00ff80'}})"
            ".png().toFile(a[1]);})()";
        if (!node_script(f, script, quoted(f.photo) + " " + quoted(f.sticker)))
            std::abort();
        f.photo_bytes = std::filesystem::file_size(f.photo);
        return f;
    }();
    static const struct Removal {
        ~Removal() { std::filesystem::remove_all(made.root); }
    } removal;
    return made;
}

std::string composite_request(const Fixture& f) {
    return R"({"photos":[")" + f.photo.string() + R"("],"stickers":[{"photoIndex":0,"x":0.3,)" +
           R"("y":0.6,"width":0.2,"rotation":30,"assetPath":")" + f.sticker.string() + R"("}]})";
}

// The same composite as one sharp pipeline: size from the header, sticker, EXIF rotation,
// composite and PNG in one go.
const char* kOnePipeline =
    "const sharp=require('sharp');(async()=>{const [photo,sticker,out]=process.argv.slice(1);"
    "const o={failOn:'truncated'};const m=await sharp(photo,o).metadata();"
    "const w=m.orientation>=5?m.height:m.width,h=m.orientation>=5?m.width:m.height;"
    "const size=Math.max(1,Math.round(0.2*w));"
    "const s=await sharp(sticker,o).resize(size,size,{fit:'inside'}).rotate(30,{background:"
    "{r:0,g:0,b:0,alpha:0}}).png().toBuffer({resolveWithObject:true});"
    "const left=Math.min(Math.max(0,Math.round(0.3*w-s.info.width/2)),Math.max(0,w-s.info.width));"
    "const top=Math.min(Math.max(0,Math.round(0.6*h-s.info.height/2)),Math.max(0,h-s.info.height));"
    "await sharp(photo,o).rotate().composite([{input:s.data,left,top}]).png().toFile(out);})()";

std::vector<std::string> helper_argv(const Fixture& f, const std::filesystem::path& work) {
    return {"node", (f.helper / "renderer.cjs").string(), "composite", work.string(),
            composite_request(f)};
}

std::vector<std::string> script_argv(const Fixture& f, const std::filesystem::path& out) {
    return {"node", "-e", kOnePipeline, f.photo.string(), f.sticker.string(), out.string()};
}

// Runs the program in `folder` and answers its peak resident size in MiB, or -1 when it failed.
double peak_mib(const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(folder.c_str()) != 0 || !::freopen("/dev/null", "w", stdout))
            ::_exit(127);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss / 1024.0;
}

std::string bytes_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The script needs the helper's packages: it runs from the helper folder.
std::vector<std::string> script_in_helper(const Fixture& f, const std::filesystem::path& out) {
    std::vector<std::string> argv = script_argv(f, out);
    const std::string modules = (f.helper / "node_modules").string();
    return {"env", "NODE_PATH=" + modules, argv[0], argv[1], argv[2], argv[3], argv[4], argv[5]};
}

void composite_peak_beside_one_pipeline(benchmark::State& state) {
    const Fixture& f = fixture();
    const auto helper_work = f.root / "helper";
    const auto script_work = f.root / "script";
    const auto script_out = script_work / "composite-1.png";
    for (auto _ : state) {
        state.counters["helper_peak_MiB"] = peak_mib(helper_argv(f, helper_work), helper_work);
        state.counters["script_peak_MiB"] = peak_mib(script_in_helper(f, script_out), script_work);
    }
    const double helper = state.counters["helper_peak_MiB"];
    const double script = state.counters["script_peak_MiB"];
    state.counters["within_2x_plus_64"] = helper >= 0 && helper <= 2 * script + 64 ? 1 : 0;
    state.counters["same_bytes"] =
        bytes_of(helper_work / "composite-1.png") == bytes_of(script_out) ? 1 : 0;
    state.counters["frame_MB"] = f.photo_bytes / 1e6;
}
BENCHMARK(composite_peak_beside_one_pipeline)->Unit(benchmark::kMillisecond)->Iterations(1);

// One shell word of any text.
std::string shell_word(const std::string& text) {
    std::string word = "'";
    for (const char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

std::string command_line(const std::vector<std::string>& argv, const std::filesystem::path& dir) {
    std::string line = "cd " + shell_word(dir.string()) + " &&";
    for (const std::string& argument : argv)
        line += " " + shell_word(argument);
    return line + " > /dev/null";
}

void composite_time_beside_one_pipeline(benchmark::State& state) {
    const Fixture& f = fixture();
    const auto helper_work = f.root / "helper";
    const auto script_work = f.root / "script";
    std::filesystem::create_directories(helper_work);
    std::filesystem::create_directories(script_work);
    interleaved::compare(
        state,
        {{"helper", interleaved::command(command_line(helper_argv(f, helper_work), helper_work))},
         {"script", interleaved::command(command_line(
                        script_in_helper(f, script_work / "composite-1.png"), script_work))}},
        3);
}
BENCHMARK(composite_time_beside_one_pipeline)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
