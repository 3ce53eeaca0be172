#pragma once
// Whether the back end's saved state shows a print under way, read from the outside while it runs.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "support/file_content.hpp"

namespace testing_support {

// The print holds the lock while its job is recorded "preparing" and then "submitting". A state
// file that cannot be read or parsed (one being replaced) shows none.
inline bool print_is_running(const std::filesystem::path& state_file) {
    const nlohmann::json state = nlohmann::json::parse(read_file(state_file), nullptr, false);
    if (!state.is_object() || !state.contains("jobs"))
        return false;
    for (const nlohmann::json& job : state["jobs"]) {
        const std::string status = job.value("status", "");
        if (status == "preparing" || status == "submitting")
            return true;
    }
    return false;
}

}  // namespace testing_support
