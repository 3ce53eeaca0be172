#pragma once
// The machine's file calls with one of them made to fail, something done to the world just before
// a call runs, and the path each kind of call last went to kept for the test to check.
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/file_io.hpp"

namespace testing_support {

enum class FileCall { CreateNew, WriteAll, Flush, Close, Replace, FlushFolder, Remove, RenameNew };

std::string_view file_call_name(FileCall call);

// Calls on a descriptor have no path; the others are on the file created, removed or renamed onto,
// or on the folder flushed.
using PathTest = std::function<bool(const std::filesystem::path&)>;

struct FileFailure {
    FileCall call;
    platform::ErrorNumber error = EIO;
    // 0: every call of that kind fails; n: only the nth one, counted from 1.
    int nth = 0;
    // When set, only the calls on a path it accepts are counted and fail.
    PathTest on_path = nullptr;
    // The failing write_all writes the first half of its bytes first, as a full disk would.
    bool half_written = false;
};

class FileSystemDouble final : public platform::FileSystem {
  public:
    FileSystemDouble() = default;
    explicit FileSystemDouble(FileFailure failure) : failure_(std::move(failure)) {}

    // Runs `hook` on the call's path before every call of that kind; an empty hook removes it.
    void before(FileCall call, std::function<void(const std::filesystem::path&)> hook);
    // The path of the last call of that kind, whether it failed or not.
    std::filesystem::path last_path(FileCall call) const;

    platform::NewFile create_new(const std::filesystem::path& path) override;
    platform::ErrorNumber write_all(int fd, std::span<const std::uint8_t> bytes) override;
    platform::ErrorNumber flush(int fd) override;
    platform::ErrorNumber close(int fd) override;
    platform::ErrorNumber replace(const std::filesystem::path& from,
                                  const std::filesystem::path& to) override;
    platform::ErrorNumber flush_folder(const std::filesystem::path& folder) override;
    platform::ErrorNumber remove(const std::filesystem::path& path) override;
    platform::ErrorNumber rename_new(const std::filesystem::path& from,
                                     const std::filesystem::path& to) override;

  private:
    // Runs the hook, keeps the path and answers the error the call is to fail with, or 0.
    platform::ErrorNumber begin(FileCall call, const std::filesystem::path& path = {});
    bool fails(FileCall call, const std::filesystem::path& path);

    std::optional<FileFailure> failure_;
    // The back end may make its file calls on a worker thread.
    mutable std::mutex mutex_;
    std::map<FileCall, std::function<void(const std::filesystem::path&)>> hooks_;
    std::map<FileCall, std::filesystem::path> last_paths_;
    int counted_ = 0;
};

}  // namespace testing_support
