#pragma once
// Side-by-side timing on a loaded machine: after one untimed warm-up round the contenders run in
// turn, round after round, so a burst of load falls on all of them alike. Each one's median wall
// time is reported, and the median over the rounds of the first one's time against each other
// one's in the same round: a ratio of medians would mix rounds of different load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace interleaved {

struct Contender {
    std::string name;
    std::function<bool()> run;  // false when it failed
};

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The machine's load average over the last minute, as uptime shows it.
inline double load_average() {
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

// Counters "<name>_ms" for every contender, "vs_<name>" for the first against each other one,
// and "load" (the one-minute load average when the rounds ended).
inline void compare(benchmark::State& state, const std::vector<Contender>& contenders, int rounds) {
    std::vector<std::vector<double>> times(contenders.size());
    const auto run_round = [&](bool timed) {
        for (std::size_t i = 0; i < contenders.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            if (!contenders[i].run()) {
                state.SkipWithError((contenders[i].name + " failed").c_str());
                return false;
            }
            if (timed) {
                times[i].push_back(std::chrono::duration<double, std::milli>(
                                       std::chrono::steady_clock::now() - start)
                                       .count());
            }
        }
        return true;
    };
    for (auto _ : state) {
        if (!run_round(false))
            return;
        for (int round = 0; round < rounds; ++round) {
            if (!run_round(true))
                return;
        }
    }
    for (std::size_t i = 0; i < contenders.size(); ++i) {
        state.counters[contenders[i].name + "_ms"] = median(times[i]);
        if (i == 0)
            continue;
        std::vector<double> ratios;
        for (std::size_t round = 0; round < times[0].size(); ++round)
            ratios.push_back(times[0][round] / times[i][round]);
        state.counters["vs_" + contenders[i].name] = median(ratios);
    }
    state.counters["load"] = load_average();
}

// A whole process, its output thrown away.
inline std::function<bool()> command(std::string line) {
    return [line = std::move(line)] { return std::system(line.c_str()) == 0; };
}

// Whether `program` is on the PATH; when not, says so, so that a bench can leave that contender
// out rather than fail where the package that ships it is not installed.
inline bool available(const std::string& program, const std::string& package) {
    const std::string probe = "command -v '" + program + "' > /dev/null 2>&1";
    if (std::system(probe.c_str()) == 0)
        return true;
    std::fprintf(stderr, "%s is not installed (Debian package %s): left out\n", program.c_str(),
                 package.c_str());
    return false;
}

// Whether a file a bench reads is there; when not, says which package ships it.
inline bool shipped(const std::string& path, const std::string& package) {
    if (std::ifstream(path).good())
        return true;
    std::fprintf(stderr, "%s is missing (Debian package %s): skipped\n", path.c_str(),
                 package.c_str());
    return false;
}

}  // namespace interleaved
