#include "main/commands/print_job_record.hpp"

#include <array>
#include <vector>

#include "platform/unicode_lossy.hpp"

namespace app {
namespace {

constexpr std::string_view root_component = "/";

// A backslash is an ordinary character of a Linux file name.
bool is_separator(char c) {
    return c == '/';
}

// Repeated separators and "." after the first component count for nothing; a leading separator
// is a component of its own, so a relative path never equals an absolute one.
std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    if (!path.empty() && is_separator(path.front()))
        parts.push_back(root_component);
    std::size_t at = 0;
    while (at < path.size()) {
        while (at < path.size() && is_separator(path[at]))
            ++at;
        std::size_t end = at;
        while (end < path.size() && !is_separator(path[end]))
            ++end;
        const std::string_view part = path.substr(at, end - at);
        if (!part.empty() && !(part == "." && !parts.empty()))
            parts.push_back(part);
        at = end;
    }
    return parts;
}

}  // namespace

std::string job_source(const std::filesystem::path& data_dir, std::string_view file_path,
                       bool trial) {
    if (trial)
        return "calibration";
    const std::string spool = (data_dir / assistant_spool_folder).string();
    std::vector<std::string_view> parent = components(file_path);
    if (!parent.empty())
        parent.pop_back();
    return parent == components(spool) ? "assistant" : "manual";
}

std::string job_file_name(std::string_view file_path) {
    const std::vector<std::string_view> parts = components(file_path);
    if (parts.empty() || parts.back() == root_component || parts.back() == "." ||
        parts.back() == "..") {
        return "";
    }
    return platform::lossy_utf8(parts.back());
}

bool uncertain_outcome(std::string_view text) {
    constexpr std::array<std::string_view, 3> phrases{"could not be verified", "Submission may",
                                                      "Check the Windows print queue"};
    for (std::string_view phrase : phrases) {
        if (text.find(phrase) != std::string_view::npos)
            return true;
    }
    return false;
}

}  // namespace app
