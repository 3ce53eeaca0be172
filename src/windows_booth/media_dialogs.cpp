/*
 * Turns the callback-style open dialog into an awaitable result, and picked items into path text.
 * pick_files sends the wait to the blocking pool, where ask opens the dialog and waits for the
 * answer its callback receives. pick_images is a separate, synchronous step over a list of items
 * and opens no dialog.
 */
#include "windows_booth/media_dialogs.hpp"

#include <utility>

#include "platform/gtk_file_uri.hpp"
#include "platform/unicode_lossy.hpp"
#include "windows_booth/dialog_wait.hpp"

namespace windows_booth {

namespace {

using Answer = platform::DialogAnswer<std::vector<std::filesystem::path>>;

Result<Picked> ask(platform::SystemDialogs& dialogs, const platform::FileFilter& filter) {
    Answer answer = wait_for_dialog<Answer>(
        [&](platform::DialogCallback<std::vector<std::filesystem::path>> done) {
            dialogs.pick_file({{filter}}, std::move(done));
        });
    if (!answer)
        return fail(std::move(answer).error());
    return std::move(answer).take();
}

}  // namespace

platform::Task<Result<Picked>> pick_files(platform::AsyncRuntime& runtime,
                                          std::shared_ptr<platform::SystemDialogs> dialogs,
                                          platform::FileFilter filter) {
    // The job holds its own shared pointer, which keeps the dialogs alive while the pool thread
    // waits; ask borrows them by reference only.
    auto job = [dialogs = std::move(dialogs), filter = std::move(filter)] {
        return ask(*dialogs, filter);
    };
    auto picking = platform::run_blocking(runtime, std::move(job));
    co_return co_await std::move(picking);
}

Result<std::vector<std::string>> pick_images(const std::vector<std::filesystem::path>& items) {
    std::vector<std::string> paths;
    paths.reserve(items.size());
    for (const std::filesystem::path& item : items) {
        // An item that is no URL skips the URL conversion, so a "%20" in a plain file name stays
        // as it is.
        if (!platform::is_url(item.native())) {
            paths.push_back(platform::lossy_path_text(item));
            continue;
        }
        const std::filesystem::path local = TRY(platform::path_of_file_url(item.native()));
        paths.push_back(platform::lossy_path_text(local));
    }
    return paths;
}

}  // namespace windows_booth
