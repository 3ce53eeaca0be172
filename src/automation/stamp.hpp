#pragma once
// What identifies one version of a source file: length, modification time, birth time and inode.
// The change time is left out on purpose, as moving a source aside changes it.
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "json/record.hpp"
#include "platform/result.hpp"

namespace automation {

struct Stamp {
    std::uint64_t len = 0;
    std::uint64_t modified_ns = 0;
    std::uint64_t device = 0;  // birth time in nanoseconds; 0 where the file system keeps none
    std::uint64_t inode = 0;

    // From statx(2) metadata read with STATX_BASIC_STATS | STATX_BTIME.
    static Result<Stamp> from(const struct statx& metadata);
    bool operator==(const Stamp&) const = default;
};

// The metadata of a path itself (links not followed), or of an open file.
Result<struct statx> metadata_of(const std::string& path);
Result<struct statx> metadata_of(int fd);
// Metadata of `name` inside the open folder `folder_fd`, links not followed; errno on failure.
int metadata_at(int folder_fd, const char* name, struct statx& metadata);

}  // namespace automation

template <>
struct json::Record<automation::Stamp> {
    static constexpr std::string_view name = "Stamp";
    static auto fields() {
        using S = automation::Stamp;
        return std::tuple{json::required("len", &S::len),
                          json::required("modifiedNs", &S::modified_ns),
                          json::required("device", &S::device), json::required("inode", &S::inode)};
    }
};
