#pragma once
// Archiving a submitted entry: a verified copy of its spool copy into the sent folder under a name
// that replaces nothing, then the incoming file removed only while it is still the printed one.
// Every step leaves the incoming file or its archived copy, so a later start can finish the job.
#include <filesystem>
#include <string>

#include "automation/controller.hpp"
#include "automation/journal.hpp"
#include "automation/writer_check.hpp"
#include "platform/file_io.hpp"
#include "platform/result.hpp"

namespace automation {

inline constexpr std::size_t kArchiveStemLimit = 70;

::Status archive(const std::filesystem::path& data_dir, Journal& journal, std::size_t index,
                 Controller& controller);
// `writers` tells whether the incoming file is still being written: such a file is not removed.
::Status archive(platform::FileSystem& files, const std::filesystem::path& data_dir,
                 Journal& journal, std::size_t index, Controller& controller,
                 const WriterCheck& writers = WriterCheck());

Result<std::string> unused_destination(const Entry& entry);
// Never replaces an existing file; the move is on disk when it returns.
::Status exclusive_rename(const std::string& from, const std::string& to);
::Status exclusive_rename(platform::FileSystem& files, const std::string& from,
                          const std::string& to);
// The outcome text for the entry's message.
Result<std::string> remove_unchanged_source(const Entry& entry);
Result<std::string> remove_unchanged_source(platform::FileSystem& files, const Entry& entry,
                                            const WriterCheck& writers = WriterCheck());
::Status sync_directory(const std::string& folder);
::Status sync_directory(platform::FileSystem& files, const std::string& folder);
std::string file_name(const std::string& path);
// The first `limit` code points of UTF-8 text, never cutting inside a sequence.
std::string cut_code_points(const std::string& text, std::size_t limit);

}  // namespace automation
