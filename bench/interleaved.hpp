#pragma once
// Side-by-side timing on a loaded machine: the contenders run in turn, round after round, so a
// burst of load falls on all of them alike; each one's median wall time is reported, and the
// ratio of the first to each other one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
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

// Counters "<name>_ms" for every contender and "vs_<name>" for the first against each other.
inline void compare(benchmark::State& state, const std::vector<Contender>& contenders, int rounds) {
    std::vector<std::vector<double>> times(contenders.size());
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t i = 0; i < contenders.size(); ++i) {
                const auto start = std::chrono::steady_clock::now();
                if (!contenders[i].run()) {
                    state.SkipWithError((contenders[i].name + " failed").c_str());
                    return;
                }
                times[i].push_back(std::chrono::duration<double, std::milli>(
                                       std::chrono::steady_clock::now() - start)
                                       .count());
            }
        }
    }
    const double first = median(times[0]);
    for (std::size_t i = 0; i < contenders.size(); ++i) {
        const double mid = median(times[i]);
        state.counters[contenders[i].name + "_ms"] = mid;
        if (i > 0)
            state.counters["vs_" + contenders[i].name] = first / mid;
    }
}

// A whole process, its output thrown away.
inline std::function<bool()> command(std::string line) {
    return [line = std::move(line)] { return std::system(line.c_str()) == 0; };
}

}  // namespace interleaved
