#pragma once
// The test host's file calls of hot-folder runs: each call counted, optionally logged one line
// each ("N steady-clock-nanoseconds operation path"), and the process ended by SIGKILL just before
// or just after a chosen call, so that a test can cut a run short at any step of a file's road.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_descriptor.hpp"
#include "platform/file_io.hpp"
#include "platform/result.hpp"

namespace app {

struct FileCallKill {
    std::optional<std::uint64_t> before;  // SIGKILL instead of running this call
    std::optional<std::uint64_t> after;   // SIGKILL as soon as this call returned
};

class CountingFileSystem final : public platform::FileSystem {
  public:
    // The log, when given, is created new and appended to with unbuffered writes, so that it
    // holds every call up to a kill.
    static Result<std::unique_ptr<CountingFileSystem>> make(
        platform::FileSystem& inner, FileCallKill kill,
        const std::optional<std::filesystem::path>& log);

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
    CountingFileSystem(platform::FileSystem& inner, FileCallKill kill, platform::UniqueFd log);

    // Counts and logs the call and kills the process where asked; answers the call's number.
    std::uint64_t begin(std::string_view operation, std::string_view subject);
    void end(std::uint64_t call) const;
    template <class Call>
    auto counted(std::string_view operation, const std::string& subject, Call&& call) {
        const std::uint64_t number = begin(operation, subject);
        auto answer = call();
        end(number);
        return answer;
    }

    platform::FileSystem& inner_;
    FileCallKill kill_;
    platform::UniqueFd log_;
    std::mutex counting_;
    std::uint64_t calls_ = 0;
};

}  // namespace app
