#pragma once
// What the job worker needs of each journal record, kept between its scans: a record is read
// again only when its file's inode, size or times changed (every write replaces the file), so an
// idle worker over a large journal costs one stat per record.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace assistant {

struct QueuedRecord {
    std::filesystem::path path;
    std::uint64_t created_at = 0;
};

class JournalIndex {
  public:
    // The queued records of `allowed` presets in `folder` as the files stand now, in no order.
    std::vector<QueuedRecord> queued(const std::filesystem::path& folder,
                                     const std::vector<std::string>& allowed);

  private:
    struct Entry {
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};
        bool queued = false;
        std::string preset_id;
        std::uint64_t created_at = 0;
        std::uint64_t scan = 0;
    };

    static bool same_file(const Entry& entry, const struct stat& metadata);
    static Entry read_entry(const std::filesystem::path& path, const struct stat& metadata);

    std::unordered_map<std::string, Entry> entries_;
    std::uint64_t scan_ = 0;
};

}  // namespace assistant
