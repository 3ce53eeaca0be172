/*
 * Turns the callback of a system dialog into an awaitable answer. A pick function builds an opener
 * that receives a channel, wait_for starts it and suspends, and the dialog's callback converts the
 * choice through picked_of and sends it back over that channel. Files and folders share this path
 * and differ in their texts and in the function that extracts one path. Three outcomes stay
 * distinct up to the reply: a failure, a cancelled dialog and a chosen path.
 */
#include "main/commands/picker_commands.hpp"

#include <filesystem>
#include <utility>
#include <vector>

#include "main/commands/dialog_channel.hpp"
#include "platform/unicode_lossy.hpp"

namespace app {
namespace {

using Picked = Result<std::optional<std::string>>;

using Channel = DialogChannel<Picked>;

constexpr std::string_view kChannelClosed = "channel closed";

std::string path_text(const std::filesystem::path& path) {
    return platform::lossy_utf8(path.native());
}

// What the user chose, as text; a dialog failure is a selection that is not a local path.
template <class T, class ToPath>
Picked picked_of(platform::DialogAnswer<T> answer, std::string_view not_local, ToPath to_path) {
    // The order matters: the answer is dereferenced twice further down, which is valid once both
    // the failure and the cancelled case have left.
    if (!answer)
        return fail(std::string(not_local) + answer.error());
    // Cancelling is a success that carries no value, not an error.
    if (!answer->has_value())
        return std::optional<std::string>();
    Result<std::filesystem::path> path = to_path(**answer);
    if (!path)
        return fail(std::string(not_local) + path.error());
    return std::optional<std::string>(path_text(*path));
}

// The file dialog answers a list, of which the first entry is taken. An empty list is a failure,
// which the user reads as "Choose a local file: the dialog answered no file".
Result<std::filesystem::path> single_file(const std::vector<std::filesystem::path>& paths) {
    if (paths.empty())
        return fail("the dialog answered no file");
    return paths.front();
}

// A folder answer is already one path; this gives it the same shape of conversion as a file
// answer, so both fit picked_of.
Result<std::filesystem::path> same_path(const std::filesystem::path& path) {
    return path;
}

// Both texts are prefixes to which a reason is appended, hence the colon and space at their ends.
struct PickerTexts {
    std::string_view not_local;
    std::string_view closed;
};

constexpr PickerTexts kFileTexts{"Choose a local file: ", "The file picker closed unexpectedly: "};
constexpr PickerTexts kFolderTexts{"Choose a local folder: ",
                                   "The folder picker closed unexpectedly: "};

// The callback a dialog answers through.
template <class T, class ToPath>
platform::DialogCallback<T> reply_through(std::shared_ptr<Channel> channel, PickerTexts texts,
                                          ToPath to_path) {
    // The texts are views of string literals, so the copy in the callback stays valid however long
    // the dialog remains open.
    return send_first_answer<Picked, platform::DialogAnswer<T>>(
        std::move(channel), [texts, to_path](platform::DialogAnswer<T> answer) {
            return picked_of<T>(std::move(answer), texts.not_local, to_path);
        });
}

// Opens the dialog through `open` and waits for its outcome without holding a worker.
template <class Open>
platform::Task<Picked> wait_for(Open open, PickerTexts texts) {
    auto receiving = receive_answer<Picked>(std::move(open));
    std::optional<Picked> message = co_await std::move(receiving);
    // An empty message means that the channel ended without an answer, which is different from a
    // cancelled dialog: that one arrives as a message.
    if (!message)
        co_return fail(std::string(texts.closed) + std::string(kChannelClosed));
    co_return std::move(*message);
}

// Maps the three outcomes to a reply: an error, JSON null for a cancelled dialog, or a JSON string
// with the path.
CommandReply reply_of(Picked picked) {
    if (!picked)
        return fail(std::move(picked).error());
    if (!picked->has_value())
        return nlohmann::json(nullptr);
    return nlohmann::json(std::move(**picked));
}

}  // namespace

// The first entry is the union of the ones below it, so a new type has to be added in both places.
platform::OpenFileRequest artwork_file_request() {
    return {{
        {"All supported", {"pdf", "png", "jpg", "jpeg"}},
        {"PDF", {"pdf"}},
        {"PNG", {"png"}},
        {"JPEG", {"jpg", "jpeg"}},
    }};
}

platform::Task<Picked> pick_file(std::shared_ptr<platform::SystemDialogs> dialogs) {
    // The opener holds its own share of the dialogs, so they stay alive for as long as it does.
    auto open = [dialogs](std::shared_ptr<Channel> channel) {
        dialogs->pick_file(artwork_file_request(),
                           reply_through<std::vector<std::filesystem::path>>(
                               std::move(channel), kFileTexts, single_file));
    };
    auto waiting = wait_for(std::move(open), kFileTexts);
    co_return co_await std::move(waiting);
}

platform::Task<Picked> pick_folder(std::shared_ptr<platform::SystemDialogs> dialogs) {
    auto open = [dialogs](std::shared_ptr<Channel> channel) {
        dialogs->pick_folder(
            reply_through<std::filesystem::path>(std::move(channel), kFolderTexts, same_path));
    };
    auto waiting = wait_for(std::move(open), kFolderTexts);
    co_return co_await std::move(waiting);
}

platform::Task<CommandReply> pick_file_command(CommandContext context, Arguments) {
    auto picking = pick_file(std::move(context.dialogs));
    Picked picked = co_await std::move(picking);
    co_return reply_of(std::move(picked));
}

platform::Task<CommandReply> pick_folder_command(CommandContext context, Arguments) {
    auto picking = pick_folder(std::move(context.dialogs));
    Picked picked = co_await std::move(picking);
    co_return reply_of(std::move(picked));
}

}  // namespace app
