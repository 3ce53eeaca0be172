// updates::verify of a 100 MB installer, prehashed ("ED") and plain ("Ed"), beside `minisign -V`
// on the same files in the same run; and the peak memory of a test host whose check downloads,
// verifies and stores a 100 MB installer, over the installer's size; and the exit-time install of
// that installer: end of input to the installer's start, and the host's peak memory.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <thread>

#include "platform/crypto_base64.hpp"
#include "support/file_content.hpp"
#include "support/run_program.hpp"
#include "support/temp_folder.hpp"
#include "updates/support_update_fixtures.hpp"
#include "updates/verify.hpp"

namespace {

using namespace update_fixtures;

constexpr std::size_t kInstallerBytes = 100'000'000;

// One fixture for all the benchmarks below. `folder` is declared first, so it is destroyed last,
// after the members whose files lie in it.
struct Files {
    testing_support::TempFolder folder;
    Keys keys;
    std::filesystem::path installer;
    std::vector<std::uint8_t> bytes;
    std::string prehashed;
    std::string plain;
    std::filesystem::path prehashed_file;
    std::filesystem::path plain_file;

    // The order matters: the keys come first, then the finished installer, then the signatures
    // over it, and last their base64 forms. The overwrite argument 0 lets a CORVANTA_SOURCE_DIR
    // already in the environment win over the compiled-in path.
    Files() {
        ::setenv("CORVANTA_SOURCE_DIR", CORVANTA_SOURCE_PATH, 0);
        keys = make_keys(folder.path());
        // A real installer with 100 MB of data after it, which its version resource still names.
        bytes = make_installer(folder.path() / "build");
        // A fixed seed gives the same filler bytes on every run, so results from separate runs
        // cover the same input.
        std::mt19937_64 random(7);
        while (bytes.size() < kInstallerBytes)
            bytes.push_back(static_cast<std::uint8_t>(random()));
        installer = folder.path() / "installer.exe";
        // The stream is a temporary, so it is flushed and closed at the end of this statement. A
        // named stream could still hold buffered bytes when signature_file gets the path below.
        std::ofstream(installer, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        plain_file = folder.path() / "plain.minisig";
        prehashed_file = folder.path() / "prehashed.minisig";
        // The last argument picks the format: true gives the plain signature, false the prehashed
        // one.
        testing_support::write_file(plain_file, signature_file(keys, installer, true));
        testing_support::write_file(prehashed_file, signature_file(keys, installer, false));
        // The whole text of each signature file is encoded, not just its signature line.
        // updates::verify takes this form, while minisign gets the path of the file itself.
        plain = platform::base64_encode(testing_support::read_file(plain_file));
        prehashed = platform::base64_encode(testing_support::read_file(prehashed_file));
    }
};

// Built on the first call and shared from then on. The callers call it before their timed loop
// starts, so making keys, 100 MB of data and signatures is not counted in any result.
Files& files() {
    static Files shared;
    return shared;
}

void verify_with(benchmark::State& state, const std::string& signature) {
    for (auto _ : state) {
        if (!updates::verify(files().bytes, signature, files().keys.pubkey))
            state.SkipWithError("did not verify");
    }
    // Iterations times size, for example 10 rounds of 100,000,000 bytes give 1e9 bytes, from which
    // the library works out the rate. minisign_with uses the same sum, which keeps the two rates
    // comparable.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files().bytes.size()));
}

void minisign_with(benchmark::State& state, const std::filesystem::path& signature) {
    for (auto _ : state) {
        // Each round starts a new process that opens the installer by path, so its time includes
        // start-up and file reading. verify_with works on bytes already in memory.
        const auto run = testing_support::run_program(
            {"minisign", "-V", "-q", "-p", files().keys.public_file.string(), "-m",
             files().installer.string(), "-x", signature.string()});
        if (run.exit_code != 0)
            state.SkipWithError("minisign -V failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files().bytes.size()));
}

void verify_prehashed(benchmark::State& state) {
    verify_with(state, files().prehashed);
}
void verify_plain(benchmark::State& state) {
    verify_with(state, files().plain);
}
void minisign_prehashed(benchmark::State& state) {
    minisign_with(state, files().prehashed_file);
}
void minisign_plain(benchmark::State& state) {
    minisign_with(state, files().plain_file);
}

// The host's maximum resident size (its own rusage, not minisign's) over one check and its exit.
void check_peak_memory(benchmark::State& state) {
    Files& shared = files();
    const Certificate certificate = make_certificate(shared.folder.path() / "tls");
    const auto served = shared.folder.path() / "served";
    // The server has to come before the copy: copy_file creates no folders, so `served` must exist
    // by then, and the constructor is the only earlier step given that path.
    FakeUpdateServer server(certificate, served);
    std::filesystem::copy_file(shared.installer, served / "installer.exe");
    server.set_manifest(
        1, manifest("0.13.15", server.installer_url("installer.exe"), shared.prehashed));
    rusage usage{};
    for (auto _ : state) {
        // A fresh home for each round keeps an installer stored by an earlier one from standing in
        // for the download. Automatic updates are switched off here; exit_install writes no such
        // file.
        const auto home = shared.folder.path() / "home";
        std::filesystem::remove_all(home);
        testing_support::write_file(home / "data" / "update-preferences.json",
                                    R"({"automatic":false})");
        // One command and then end of input, so the host answers the check and exits by itself.
        const auto input = shared.folder.path() / "input.jsonl";
        testing_support::write_file(input, "{\"cmd\":\"update_check\"}\n");
        // `exec` replaces the shell with env, and env replaces itself with the host, so the forked
        // pid is the host's own and wait4 below reaps the right process. Without `exec` the pid
        // could be that of a waiting shell.
        const std::string command =
            std::string("exec env HOME='") + home.string() + "' XDG_DATA_HOME='" + home.string() +
            "' '" + CORVANTA_TEST_HOST_PATH + "' --data-dir '" + (home / "data").string() +
            "' --update-endpoint '" + server.endpoint(1) + "' --update-ca '" +
            certificate.cert.string() + "' --update-pubkey '" + shared.keys.pubkey + "' < '" +
            input.string() + "' > '" + (shared.folder.path() / "answer.txt").string() + "'";
        const pid_t pid = ::fork();
        // If the shell cannot be started, _exit leaves without running static destructors. A plain
        // exit would destroy the child's copy of the shared Files while the parent still uses its
        // folder.
        if (pid == 0) {
            ::execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
            ::_exit(127);
        }
        int status = 0;
        ::wait4(pid, &status, 0, &usage);
        // Read only after wait4, when the host has written all its output. The whole text must
        // match, so an extra line fails the run as much as an error answer does.
        const std::string answer = testing_support::read_file(shared.folder.path() / "answer.txt");
        if (answer != "{\"ok\":null}\n")
            state.SkipWithError(("check failed: " + answer).c_str());
    }
    // Linux gives ru_maxrss in KiB. For example, 150,000 becomes 153,600,000 bytes, reported as
    // 153.6 for peak_mb and 1.536 for peak_over_size.
    const double peak = static_cast<double>(usage.ru_maxrss) * 1024.0;
    state.counters["peak_mb"] = peak / 1e6;
    state.counters["peak_over_size"] = peak / static_cast<double>(kInstallerBytes);
}

// Wall-clock time since the epoch, not a steady clock, because exit_install compares it with a
// time written down by another process.
std::uint64_t now_ns() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
}

// Exit-time install of the 100 MB update: a host with automatic updates on makes the stored
// installer ready again at start-up; from the end of its input to the recording runner's start,
// and the host's peak memory over that run.
void exit_install(benchmark::State& state) {
    Files& shared = files();
    // The names ending in "-exit" keep this run apart from check_peak_memory, which works in the
    // same shared folder.
    const Certificate certificate = make_certificate(shared.folder.path() / "tls-exit");
    const auto served = shared.folder.path() / "served-exit";
    FakeUpdateServer server(certificate, served);
    std::filesystem::copy_file(shared.installer, served / "installer.exe");
    server.set_manifest(
        1, manifest("0.13.15", server.installer_url("installer.exe"), shared.prehashed));
    const auto record = shared.folder.path() / "record.txt";
    const std::string runner =
        std::string(CORVANTA_SOURCE_PATH) + "/tests/updates/record-installer.sh";
    rusage usage{};
    double to_start_ms = 0;
    for (auto _ : state) {
        const auto home = shared.folder.path() / "home-exit";
        std::filesystem::remove_all(home);
        // A record left from an earlier round would be found at once below and give a wrong start
        // time.
        std::filesystem::remove(record);
        const auto output = shared.folder.path() / "exit-answers.txt";
        // No input redirection here: the host inherits standard input from the pipe below, so this
        // process decides when the input ends.
        const std::string command =
            std::string("exec env HOME='") + home.string() + "' CORVANTA_INSTALL_RECORD='" +
            record.string() + "' '" + CORVANTA_TEST_HOST_PATH + "' --data-dir '" +
            (home / "data").string() + "' --update-endpoint '" + server.endpoint(1) +
            "' --update-ca '" + certificate.cert.string() + "' --update-pubkey '" +
            shared.keys.pubkey + "' --installer-runner '" + runner + "' > '" + output.string() +
            "'";
        int input[2];
        if (::pipe(input) != 0)
            state.SkipWithError("pipe failed");
        const pid_t pid = ::fork();
        // The child must close its copy of the write end too. While any copy stays open, the host
        // never sees end of input, and wait4 below would block.
        if (pid == 0) {
            ::dup2(input[0], 0);
            ::close(input[0]);
            ::close(input[1]);
            ::execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(input[0]);
        const std::string poll = "{\"cmd\":\"update_status\"}\n";
        // Asks for the status about every 50 ms, up to 600 times or some 30 seconds. The output
        // file keeps all the answers, so one "ready" anywhere in it ends the wait. Running out of
        // tries is not reported here; a run without a start is caught by the record check below.
        for (int i = 0; i < 600; ++i) {
            if (::write(input[1], poll.data(), poll.size()) < 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (testing_support::read_file(output).find("\"phase\":\"ready\"") != std::string::npos)
                break;
        }
        // Taken just before the close, since closing the last write end is what gives the host its
        // end of input.
        const std::uint64_t closed = now_ns();
        ::close(input[1]);
        int status = 0;
        ::wait4(pid, &status, 0, &usage);
        // The runner may outlive the host that started it, so its record is polled for up to 400
        // times 25 ms, or 10 seconds.
        for (int i = 0;
             i < 400 && testing_support::read_file(record).find("finished") == std::string::npos;
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        const std::string text = testing_support::read_file(record);
        const auto at = text.find("started ");
        if (at == std::string::npos) {
            state.SkipWithError("the installer was not started");
            break;
        }
        // "started " is 8 characters long, so at + 8 is the first digit of the time, in
        // nanoseconds. A start 250,000,000 after `closed` gives 250 ms. Both values are unsigned,
        // so the start must not lie before `closed`.
        to_start_ms = static_cast<double>(std::stoull(text.substr(at + 8)) - closed) / 1e6;
    }
    const double peak = static_cast<double>(usage.ru_maxrss) * 1024.0;
    state.counters["to_runner_ms"] = to_start_ms;
    state.counters["peak_mb"] = peak / 1e6;
    state.counters["peak_over_size"] = peak / static_cast<double>(kInstallerBytes);
}

// Real time is needed for a fair comparison: minisign works in a child process, whose CPU time is
// not part of this one's.
BENCHMARK(verify_prehashed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(minisign_prehashed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(verify_plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(minisign_plain)->Unit(benchmark::kMillisecond)->UseRealTime();
// One round each: a round moves the full 100 MB, and the counters hold only the last round's
// figures.
BENCHMARK(check_peak_memory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(exit_install)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
