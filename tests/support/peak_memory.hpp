#pragma once
// Peak resident memory of one step: the kernel's high-water mark (VmHWM) is reset to the current
// size first, so that what it reports afterwards belongs to that step alone. Run in a forked child,
// the step also leaves the benchmark's own earlier rounds out.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace peak_memory {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1 when it has none.
inline long status_kib(std::string_view field) {
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(prefix))
            return std::stol(line.substr(prefix.size()));
    }
    return -1;
}

// Brings the high-water mark down to the current resident size.
inline void reset_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// How many KiB the peak rose above the resident size at the start while `step` ran.
template <class Step>
long peak_above_start_kib(Step&& step) {
    reset_peak();
    const long start = status_kib("VmRSS");
    step();
    return status_kib("VmHWM") - start;
}

// The figure `work` answers in a forked child, or nothing when the child gave none.
template <class Work>
std::optional<long> in_child(Work&& work) {
    int channel[2];
    if (::pipe(channel) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const long figure = work();
        ::_exit(::write(channel[1], &figure, sizeof figure) == sizeof figure ? 0 : 1);
    }
    // Closed here too, so that a child that dies early ends the read.
    ::close(channel[1]);
    long figure = 0;
    const bool answered = child > 0 && ::read(channel[0], &figure, sizeof figure) == sizeof figure;
    ::close(channel[0]);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    return answered ? std::optional<long>(figure) : std::nullopt;
}

}  // namespace peak_memory
