#pragma once
// The checks one hot-folder folder passes before a configuration is accepted.
#include <filesystem>
#include <string>

#include "platform/result.hpp"

namespace automation {

// The folder's canonical path, or the first failing check's text.
Result<std::string> check_folder(const std::string& folder, const std::filesystem::path& data_dir);

// Which file systems may hold a hot folder, by statfs(2) magic: the local disk types that archive
// safely pass; network, FUSE, optical and memory-backed ones need local storage; any other local
// type is refused for its archiving.
enum class VolumeKind { Safe, NotLocal, UnsafeLocal };
VolumeKind volume_kind(long magic);

}  // namespace automation
