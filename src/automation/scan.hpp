#pragma once
// Listing the incoming folder and telling which listed files have stopped changing.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "automation/stamp.hpp"
#include "platform/result.hpp"

namespace automation {

struct ScannedFile {
    std::string path;
    Stamp stamp;
    bool operator==(const ScannedFile&) const = default;
};

using Baseline = std::unordered_map<std::string, Stamp>;

// The eligible PDF and PNG files of the folder, by path in byte order. Reads metadata only.
Result<std::vector<ScannedFile>> scan(const std::string& folder);

// One run's memory of what it has seen.
struct Stability {
    struct Count {
        Stamp stamp;
        std::uint32_t seen = 0;  // consecutive scans with this stamp; stops at its maximum
    };
    std::unordered_map<std::string, Count> counters;
    std::unordered_map<std::string, Stamp> handled;  // versions the loop already dealt with

    // The files seen unchanged in four consecutive scans, neither in the baseline nor handled with
    // the same stamp, in scan order. Paths missing from the scan lose their history.
    std::vector<ScannedFile> ready(std::vector<ScannedFile> scanned, const Baseline& baseline);
};

}  // namespace automation
