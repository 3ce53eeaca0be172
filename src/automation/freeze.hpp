#pragma once
// Freezing a ready source: an immutable copy in "automation-spool" with its SHA-256, made while
// the source is held open, and the checks that compare the source with it again later.
#include <filesystem>
#include <string>

#include "automation/frozen_file.hpp"
#include "automation/journal.hpp"
#include "automation/writer_check.hpp"
#include "platform/file_descriptor.hpp"
#include "platform/file_io.hpp"
#include "platform/result.hpp"

namespace automation {

inline constexpr std::string_view kStillWrittenText =
    "Artwork is still being written; waiting for the writer to close.";

// A regular file opened for reading, links refused, and no other process seen writing it.
Result<platform::UniqueFd> open_regular(const std::string& path,
                                        const WriterCheck& writers = WriterCheck());

Result<FrozenFile> freeze(const std::filesystem::path& data_dir, const std::string& source,
                          const Stamp& expected);
// The same with the spool copy written through the given file calls.
Result<FrozenFile> freeze(platform::FileSystem& files, const std::filesystem::path& data_dir,
                          const std::string& source, const Stamp& expected,
                          const WriterCheck& writers = WriterCheck());

Result<std::string> digest_file(const std::string& path,
                                const WriterCheck& writers = WriterCheck());

// The source still has the entry's stamp and content and is not seen being written; false on
// any error.
bool matches_source(const std::string& source, const Entry& entry,
                    const WriterCheck& writers = WriterCheck());

}  // namespace automation
