/*
 * Passes each file call on to the real file system after begin() has run the hook, noted the path
 * and decided whether the call is to fail. A call told to fail returns the chosen error without
 * the real work, except that close still closes and write_all may write half. The mutex guards the
 * hooks, paths and counter; the failure itself is set only at construction and read freely.
 */
#include "support/file_system_double.hpp"

namespace testing_support {
namespace {

platform::FileSystem& real() {
    return platform::system_file_system();
}

}  // namespace

std::string_view file_call_name(FileCall call) {
    // Indexed by the enum's value, so the order must match FileCall: Replace is 4 and gives
    // "replace".
    constexpr std::string_view names[] = {"create_new", "write_all",    "flush",  "close",
                                          "replace",    "flush_folder", "remove", "rename_new"};
    return names[static_cast<int>(call)];
}

void FileSystemDouble::before(FileCall call,
                              std::function<void(const std::filesystem::path&)> hook) {
    std::lock_guard hold(mutex_);
    hooks_[call] = std::move(hook);
}

std::filesystem::path FileSystemDouble::last_path(FileCall call) const {
    std::lock_guard hold(mutex_);
    const auto found = last_paths_.find(call);
    return found == last_paths_.end() ? std::filesystem::path() : found->second;
}

platform::ErrorNumber FileSystemDouble::begin(FileCall call, const std::filesystem::path& path) {
    // A copy, so that the hook can run after the lock is released, even if before() replaces it
    // meanwhile. A hook that calls before(), last_path() or this double's file calls takes the
    // same mutex again.
    std::function<void(const std::filesystem::path&)> hook;
    {
        std::lock_guard hold(mutex_);
        if (const auto found = hooks_.find(call); found != hooks_.end())
            hook = found->second;
    }
    // Outside the lock: a hook may well touch the files the call is about.
    if (hook)
        hook(path);
    std::lock_guard hold(mutex_);
    // Noted after the hook, so last_path() inside a hook still answers the previous call of that
    // kind. Calls on a descriptor note an empty path.
    last_paths_[call] = path;
    return fails(call, path) ? failure_->error : 0;
}

// Called with mutex_ held, since it changes counted_. Calls of another kind or on a path the test
// refuses return before the count.
bool FileSystemDouble::fails(FileCall call, const std::filesystem::path& path) {
    if (!failure_ || failure_->call != call)
        return false;
    if (failure_->on_path && !failure_->on_path(path))
        return false;
    ++counted_;
    // With nth 2, the first matching call counts 1 and passes, the second counts 2 and fails, and
    // the third counts 3 and passes again.
    return failure_->nth == 0 || counted_ == failure_->nth;
}

platform::NewFile FileSystemDouble::create_new(const std::filesystem::path& path) {
    if (const platform::ErrorNumber error = begin(FileCall::CreateNew, path))
        return {.fd = -1, .error = error};
    return real().create_new(path);
}

platform::ErrorNumber FileSystemDouble::write_all(int fd, std::span<const std::uint8_t> bytes) {
    const platform::ErrorNumber error = begin(FileCall::WriteAll);
    if (error == 0)
        return real().write_all(fd, bytes);
    // Half is rounded down: 5 bytes write 2. The result of this real write is dropped, because the
    // caller is to see the chosen error.
    if (failure_->half_written)
        (void)real().write_all(fd, bytes.first(bytes.size() / 2));
    return error;
}

platform::ErrorNumber FileSystemDouble::flush(int fd) {
    const platform::ErrorNumber error = begin(FileCall::Flush);
    return error != 0 ? error : real().flush(fd);
}

platform::ErrorNumber FileSystemDouble::close(int fd) {
    const platform::ErrorNumber error = begin(FileCall::Close);
    // The descriptor goes either way, as a failing close(2) leaves it closed.
    const platform::ErrorNumber closed = real().close(fd);
    // The chosen error wins over what the real close returned.
    return error != 0 ? error : closed;
}

platform::ErrorNumber FileSystemDouble::replace(const std::filesystem::path& from,
                                                const std::filesystem::path& to) {
    // The target is the path that hooks, on_path and last_path() see, not the source; rename_new
    // does the same.
    const platform::ErrorNumber error = begin(FileCall::Replace, to);
    return error != 0 ? error : real().replace(from, to);
}

platform::ErrorNumber FileSystemDouble::flush_folder(const std::filesystem::path& folder) {
    const platform::ErrorNumber error = begin(FileCall::FlushFolder, folder);
    return error != 0 ? error : real().flush_folder(folder);
}

platform::ErrorNumber FileSystemDouble::remove(const std::filesystem::path& path) {
    const platform::ErrorNumber error = begin(FileCall::Remove, path);
    return error != 0 ? error : real().remove(path);
}

platform::ErrorNumber FileSystemDouble::rename_new(const std::filesystem::path& from,
                                                   const std::filesystem::path& to) {
    const platform::ErrorNumber error = begin(FileCall::RenameNew, to);
    return error != 0 ? error : real().rename_new(from, to);
}

}  // namespace testing_support
