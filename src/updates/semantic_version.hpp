#pragma once
// SemVer 2.0.0 versions and their precedence: build metadata is ignored, a pre-release sorts
// before its release, identifiers compare numerically or by bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace updates {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;
};

std::optional<SemanticVersion> parse_version(std::string_view text);

// Negative, zero or positive as a sorts before, with or after b.
int compare_versions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace updates
