#pragma once
// The machine's file calls with one of them made to fail, or with something done to the world
// just before one of them runs.
#include <cerrno>
#include <functional>
#include <optional>
#include <string>

#include "platform/file_io.hpp"

namespace automation_test {

enum class Step { CreateNew, WriteAll, Flush, Close, Replace, Remove };

inline std::string step_name(Step step) {
    constexpr const char* names[] = {"create_new", "write_all", "flush",
                                     "close",      "replace",   "remove"};
    return names[static_cast<int>(step)];
}

class FailingFiles final : public platform::FileSystem {
  public:
    // `failing`: the step that answers EIO (every time it runs); `before`: run before each step.
    explicit FailingFiles(
        std::optional<Step> failing, std::function<void(Step)> before = [](Step) {})
        : failing_(failing), before_(std::move(before)) {}

    platform::NewFile create_new(const std::filesystem::path& path) override {
        if (fails(Step::CreateNew))
            return {.fd = -1, .error = EIO};
        return real().create_new(path);
    }
    platform::ErrorNumber write_all(int fd, std::span<const std::uint8_t> bytes) override {
        return fails(Step::WriteAll) ? EIO : real().write_all(fd, bytes);
    }
    platform::ErrorNumber flush(int fd) override {
        return fails(Step::Flush) ? EIO : real().flush(fd);
    }
    platform::ErrorNumber close(int fd) override {
        // The descriptor goes either way, as a failing close(2) leaves it closed.
        const platform::ErrorNumber closed = real().close(fd);
        return fails(Step::Close) ? EIO : closed;
    }
    platform::ErrorNumber replace(const std::filesystem::path& from,
                                  const std::filesystem::path& to) override {
        return fails(Step::Replace) ? EIO : real().replace(from, to);
    }
    platform::ErrorNumber remove(const std::filesystem::path& path) override {
        return fails(Step::Remove) ? EIO : real().remove(path);
    }
    // Once the rename has succeeded the new file is in place: flushing the folder cannot undo it.
    platform::ErrorNumber flush_folder(const std::filesystem::path& folder) override {
        return real().flush_folder(folder);
    }

  private:
    bool fails(Step step) {
        before_(step);
        return failing_ == step;
    }
    static platform::FileSystem& real() { return platform::system_file_system(); }

    std::optional<Step> failing_;
    std::function<void(Step)> before_;
};

}  // namespace automation_test
