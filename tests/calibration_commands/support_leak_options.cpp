// The ruler's standard font is found through fontconfig, which keeps its configuration for the
// life of the process: LeakSanitizer would report it when a process that rendered a ruler ends.
// It is left out here, in this process and in the test hosts it starts, which inherit its
// environment.
#include <cstdlib>
#include <string>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

const bool hosts_leave_fontconfig_out = [] {
    const char* given = std::getenv("LSAN_OPTIONS");
    std::string options = given != nullptr ? given : "";
    if (!options.empty())
        options += ':';
    options += "suppressions=" CORVANTA_LSAN_SUPPRESSIONS;
    return ::setenv("LSAN_OPTIONS", options.c_str(), 1) == 0;
}();

}  // namespace
