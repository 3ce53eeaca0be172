// events_api::download_now of a 40 MiB sheet beside curl(1) fetching the same file in the same
// run, each with its peak memory above its start as a multiple of the file size; and decoding a
// 4 MiB page of prints, per MiB.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "events_api/records.hpp"
#include "events_api/safe_download.hpp"
#include "json/record.hpp"
#include "support/file_host_rig.hpp"

extern char** environ;

namespace {

constexpr std::size_t file_bytes = events_api::largest_sheet_file;
const std::string file_url = "https://files.example.test/size/" + std::to_string(file_bytes);

testing_support::FileHostRig& rig() {
    static testing_support::FileHostRig made;
    if (!made.failure().empty())
        throw std::runtime_error("the file host is not ready: " + made.failure());
    return made;
}

long peak_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void download_40_mib(benchmark::State& state) {
    auto url = events_api::safe_download_url(file_url);
    const auto ca_file = rig().ca_file();
    const long start_kib = peak_kib();
    for (auto _ : state) {
        auto bytes = events_api::download_now(*url, ca_file);
        if (!bytes || bytes->size() != file_bytes) {
            state.SkipWithError("the download failed");
            return;
        }
        benchmark::DoNotOptimize(bytes->data());
    }
    state.counters["peak_over_file"] = double(peak_kib() - start_kib) * 1024.0 / double(file_bytes);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file_bytes));
}

// One whole curl process per iteration; its own peak resident size over the file size, as
// time(1) reports it (a child spawned from this process would count this process's pages).
void curl_40_mib(benchmark::State& state) {
    const std::string ca_file = rig().ca_file().string();
    const std::string peak_file = (rig().log_path().parent_path() / "curl-peak").string();
    std::vector<std::string> argv{"/usr/bin/time", "-f",   "%M",        "-o",    peak_file,
                                  "/usr/bin/curl", "-sSf", "--noproxy", "*",     "--cacert",
                                  ca_file,         "-o",   "/dev/null", file_url};
    std::vector<char*> args;
    for (auto& argument : argv)
        args.push_back(argument.data());
    args.push_back(nullptr);
    long child_peak_kib = 0;
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
            state.SkipWithError("curl did not start");
            return;
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("curl failed");
            return;
        }
        std::ifstream peak(peak_file);
        long kib = 0;
        peak >> kib;
        child_peak_kib = std::max(child_peak_kib, kib);
    }
    state.counters["peak_over_file"] = double(child_peak_kib) * 1024.0 / double(file_bytes);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file_bytes));
}

// A full page of 100 prints padded to 4 MiB with long download addresses.
std::string prints_page() {
    constexpr std::size_t page_bytes = 4'194'304;
    const std::size_t per_print = page_bytes / 100 - 200;
    std::string data;
    for (int i = 0; i < 100; ++i) {
        data += std::string(i ? "," : "") + R"({"id":)" + std::to_string(i + 1) +
                R"(,"name":"Sheet","amount":1,"createdAt":"2026-01-01T00:00:00Z",)" +
                R"("contentType":"application/pdf","fileName":"sheet.pdf","isPrinted":false,)" +
                R"("fileUrl":"https://files.example.test/s.pdf?sig=)" +
                std::string(per_print, 'a') + R"("})";
    }
    return R"({"page":1,"totalPages":1,"data":[)" + data + "]}";
}

void decode_prints_page(benchmark::State& state) {
    const std::string page = prints_page();
    for (auto _ : state) {
        auto decoded = json::from_text<events_api::Page<events_api::ApiSheet>>(page);
        if (!decoded || decoded->data.size() != 100) {
            state.SkipWithError("the page did not decode");
            return;
        }
        benchmark::DoNotOptimize(decoded->data.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(page.size()));
    state.counters["page_MiB"] = double(page.size()) / 1048576.0;
}

}  // namespace

// The download first: its peak is measured from this process's start-up size.
BENCHMARK(download_40_mib)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(curl_40_mib)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(decode_prints_page)->Unit(benchmark::kMillisecond);
