#include "windows_booth/export_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <utility>
#include <vector>

#include "platform/file_descriptor.hpp"
#include "platform/system_error.hpp"
#include "platform/unicode_lossy.hpp"
#include "windows_booth/dialog_wait.hpp"

namespace windows_booth {

namespace {

constexpr std::size_t kCopyBuffer = std::size_t{64} * 1024;

using Chosen = platform::DialogAnswer<std::filesystem::path>;
using Picked = platform::DialogAnswer<std::vector<std::filesystem::path>>;

Chosen ask_for_destination(platform::SystemDialogs& dialogs, const std::filesystem::path& source) {
    return wait_for_dialog<Chosen>([&](platform::DialogCallback<std::filesystem::path> done) {
        dialogs.save_file({{}, platform::lossy_path_text(source.filename())}, std::move(done));
    });
}

Result<std::optional<std::filesystem::path>> ask_for_template(platform::SystemDialogs& dialogs) {
    Picked picked = wait_for_dialog<Picked>(
        [&](platform::DialogCallback<std::vector<std::filesystem::path>> done) {
            dialogs.pick_file({{{"CORVANTA template", {"json"}}}}, std::move(done));
        });
    if (!picked)
        return fail(std::move(picked).error());
    if (!picked->has_value() || (*picked)->empty())
        return std::optional<std::filesystem::path>();
    return std::optional<std::filesystem::path>((*picked)->front());
}

bool same_file(const std::filesystem::path& chosen, const std::filesystem::path& source) {
    if (chosen == source)
        return true;
    std::error_code chosen_error, source_error;
    const auto chosen_canonical = std::filesystem::canonical(chosen, chosen_error);
    const auto source_canonical = std::filesystem::canonical(source, source_error);
    return !chosen_error && !source_error && chosen_canonical == source_canonical;
}

Status copy_bytes(int from, int to) {
    std::string buffer(kCopyBuffer, '\0');
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail("Could not export file: " + platform::last_system_error_text());
        if (got == 0)
            return {};
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(to, buffer.data() + written, got - written);
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return fail("Could not export file: " + platform::last_system_error_text());
            written += put;
        }
    }
}

Status copy_to(const std::filesystem::path& source, const std::filesystem::path& destination) {
    const platform::UniqueFd from(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!from.ok())
        return fail(platform::last_system_error_text());
    // Create-new: an existing file is never opened, let alone replaced.
    const platform::UniqueFd to(
        ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644));
    if (!to.ok())
        return fail("Choose a new file name. Existing files are preserved: " +
                    platform::last_system_error_text());
    TRY(copy_bytes(from.get(), to.get()));
    if (::fsync(to.get()) != 0)
        return fail("Could not finish saving the exported file: " +
                    platform::last_system_error_text());
    return {};
}

Result<json::Tree> export_to_chosen(platform::SystemDialogs& dialogs,
                                    const std::filesystem::path& source) {
    Chosen chosen = ask_for_destination(dialogs, source);
    if (!chosen)
        return fail(std::move(chosen).error());
    if (!chosen->has_value())
        return fail("Export cancelled.");
    const std::filesystem::path destination = **chosen;
    if (same_file(destination, source))
        return fail("Choose a location outside the original capture.");
    TRY(copy_to(source, destination));
    return json::Tree{{"path", destination.string()}};
}

}  // namespace

platform::Task<Result<json::Tree>> export_file(platform::AsyncRuntime& runtime,
                                               std::shared_ptr<platform::SystemDialogs> dialogs,
                                               std::filesystem::path source) {
    auto job = [dialogs = std::move(dialogs), source = std::move(source)] {
        return export_to_chosen(*dialogs, source);
    };
    auto exporting = platform::run_blocking(runtime, std::move(job));
    co_return co_await std::move(exporting);
}

platform::Task<Result<std::optional<std::filesystem::path>>> pick_template_file(
    platform::AsyncRuntime& runtime, std::shared_ptr<platform::SystemDialogs> dialogs) {
    auto job = [dialogs = std::move(dialogs)] { return ask_for_template(*dialogs); };
    auto picking = platform::run_blocking(runtime, std::move(job));
    co_return co_await std::move(picking);
}

}  // namespace windows_booth
