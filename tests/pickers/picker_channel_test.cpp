// The pickers against dialogs that misbehave: one that goes away without an outcome, one that
// answers later from another thread, one that answers twice, and paths that are not valid text.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "main/commands/picker_commands.hpp"
#include "main/commands/profile_commands.hpp"
#include "windows_booth/media_dialogs.hpp"

namespace {

using platform::DialogAnswer;
using platform::DialogCallback;
using Paths = std::vector<std::filesystem::path>;
using Picked = Result<std::optional<std::string>>;

// Hands both dialogs' callbacks to the test's own behaviour and keeps the file dialog's request.
class FakeDialogs final : public platform::SystemDialogs {
  public:
    // Both functions must be set before the matching dialog is opened, because calling an empty
    // std::function throws.
    std::function<void(DialogCallback<Paths>)> on_file;
    std::function<void(DialogCallback<std::filesystem::path>)> on_folder;
    std::optional<platform::OpenFileRequest> file_request;

    void pick_file(platform::OpenFileRequest request, DialogCallback<Paths> done) override {
        // The request is stored before the behaviour runs, so it can be read even when the dialog
        // is cancelled at once.
        file_request = std::move(request);
        on_file(std::move(done));
    }
    void pick_folder(DialogCallback<std::filesystem::path> done) override {
        on_folder(std::move(done));
    }
    void save_file(platform::SaveFileRequest, DialogCallback<std::filesystem::path>) override {}
    void print_settings(platform::PrintSettingsRequest,
                        DialogCallback<platform::PrintOptions>) override {}
};

// Asio hands a spawned coroutine's value back through a default-constructed slot.
template <class T>
platform::Task<std::optional<T>> slotted(platform::Task<T> task) {
    // The optional adds a level that callers remove with the * in front of the spawned call.
    co_return co_await std::move(task);
}

// Runs one picker to its end on a runtime of its own. get blocks the test's thread while the
// coroutine proceeds on the runtime's threads, and it rethrows an exception that escapes the
// coroutine.
template <class Pick>
Picked run(Pick pick, std::shared_ptr<FakeDialogs> dialogs) {
    platform::AsyncRuntime runtime(2, 2);
    auto task = slotted(pick(std::move(dialogs)));
    return *boost::asio::co_spawn(runtime.executor(), std::move(task), boost::asio::use_future)
                .get();
}

// Maps the three outcomes to text: an error with its prefix, a chosen path as it is, and a
// cancelled dialog as "null".
std::string text_of(const Picked& picked) {
    if (!picked)
        return "error: " + picked.error();
    return picked->has_value() ? **picked : "null";
}

TEST(PickerChannel, DialogThatGoesAwayWithoutAnOutcome) {
    auto dialogs = std::make_shared<FakeDialogs>();
    // The callback is a parameter taken by value, so it is destroyed when this returns without
    // having been called. That must end the wait with an error instead of leaving the picker
    // waiting forever.
    dialogs->on_file = [](DialogCallback<Paths>) {};
    dialogs->on_folder = [](DialogCallback<std::filesystem::path>) {};
    EXPECT_EQ(text_of(run(app::pick_file, dialogs)),
              "error: The file picker closed unexpectedly: channel closed");
    EXPECT_EQ(text_of(run(app::pick_folder, dialogs)),
              "error: The folder picker closed unexpectedly: channel closed");
}

TEST(PickerChannel, OutcomeFromAnotherThreadLater) {
    auto dialogs = std::make_shared<FakeDialogs>();
    dialogs->on_file = [](DialogCallback<Paths> done) {
        // The callback moves into the thread and so outlives on_file, which returns at once. The
        // pause makes it likely that the picker is already waiting when the answer arrives.
        std::thread([done = std::move(done)] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            done(std::optional<Paths>(Paths{"/art/a.png"}));
        }).detach();
    };
    EXPECT_EQ(text_of(run(app::pick_file, dialogs)), "/art/a.png");
}

TEST(PickerChannel, OnlyTheFirstOutcomeCounts) {
    auto dialogs = std::make_shared<FakeDialogs>();
    dialogs->on_folder = [](DialogCallback<std::filesystem::path> done) {
        // Both copies belong to the same pick. The first reports a cancelled dialog and the second
        // a path, which must neither replace that outcome nor cause an error.
        DialogCallback<std::filesystem::path> copy = done;
        done(std::optional<std::filesystem::path>());
        copy(std::optional<std::filesystem::path>("/late"));
    };
    EXPECT_EQ(text_of(run(app::pick_folder, dialogs)), "null");
}

TEST(PickerChannel, BytesWithoutAValidFormBecomeReplacementCharacters) {
    // A lone E9 becomes one replacement character, EF BF BD. The valid four-byte sequence stays as
    // it is. ED A0 80 would encode a surrogate, which UTF-8 forbids, and each of its three bytes
    // is replaced separately.
    struct Case {
        std::string path;
        std::string text;
    };
    // clang-format off
    const std::vector<Case> cases{
        {"/art/caf\xE9.pdf", "/art/caf\xEF\xBF\xBD.pdf"},
        {"/art/\xF0\x9F\x8E\xA8.pdf", "/art/\xF0\x9F\x8E\xA8.pdf"},
        {"/art/\xED\xA0\x80x.jpg", "/art/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx.jpg"},
    };
    // clang-format on
    for (const Case& c : cases) {
        auto dialogs = std::make_shared<FakeDialogs>();
        dialogs->on_file = [&](DialogCallback<Paths> done) {
            done(std::optional<Paths>(Paths{c.path}));
        };
        EXPECT_EQ(text_of(run(app::pick_file, dialogs)), c.text) << c.path;
    }
}

// The file picker and the booth's media dialog show one chosen name as the same text.
TEST(PickerChannel, AnIllFormedNameReadsTheSameThroughTheBoothsMediaDialog) {
    // E2 82 begins a three-byte character that the b cuts short, and the two bytes together become
    // a single replacement character. The literal is split because the b would otherwise be read
    // as part of the hex escape.
    const std::filesystem::path chosen =
        "/art/a\xE2\x82"
        "b.pdf";
    auto dialogs = std::make_shared<FakeDialogs>();
    dialogs->on_file = [&](DialogCallback<Paths> done) {
        done(std::optional<Paths>(Paths{chosen}));
    };
    EXPECT_EQ(text_of(run(app::pick_file, dialogs)),
              "/art/a\xEF\xBF\xBD"
              "b.pdf");

    platform::AsyncRuntime runtime(2, 2);
    // The same fake dialog serves both pickers; on_file gets a new callback each time, so it can
    // answer repeatedly.
    auto booth_pick = slotted(windows_booth::pick_files(runtime, dialogs, {}));
    const Result<windows_booth::Picked> picked =
        *boost::asio::co_spawn(runtime.executor(), std::move(booth_pick), boost::asio::use_future)
             .get();
    // There are two levels to check before the paths can be read: the call succeeded, and the user
    // chose something.
    ASSERT_TRUE(picked && picked->has_value());
    const Result<std::vector<std::string>> media = windows_booth::pick_images(**picked);
    ASSERT_TRUE(media);
    // Compared with a new run of the file picker, not with a literal, so the test fails whenever
    // the two conversions drift apart.
    EXPECT_EQ(*media, std::vector<std::string>{text_of(run(app::pick_file, dialogs))});
}

TEST(PickerChannel, FileDialogOffersTheArtworkTypesInOrder) {
    auto dialogs = std::make_shared<FakeDialogs>();
    dialogs->on_file = [](DialogCallback<Paths> done) { done(std::optional<Paths>()); };
    EXPECT_EQ(text_of(run(app::pick_file, dialogs)), "null");
    ASSERT_TRUE(dialogs->file_request);
    std::vector<std::pair<std::string, std::vector<std::string>>> filters;
    // Copied into plain pairs so that one comparison covers names, extensions and the order of
    // both.
    for (const platform::FileFilter& filter : dialogs->file_request->filters)
        filters.emplace_back(filter.name, filter.extensions);
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected{
        {"All supported", {"pdf", "png", "jpg", "jpeg"}},
        {"PDF", {"pdf"}},
        {"PNG", {"png"}},
        {"JPEG", {"jpg", "jpeg"}},
    };
    EXPECT_EQ(filters, expected);
}

// An open ICC import dialog holds no thread: with a single thread in the blocking pool, other
// blocking work still runs while the dialog waits for the user.
TEST(PickerChannel, AnOpenIccImportDialogHoldsNoThread) {
    auto dialogs = std::make_shared<FakeDialogs>();
    // Carries the callback from the runtime's thread to the test, which can then answer the dialog
    // whenever it wants.
    std::promise<DialogCallback<Paths>> opened;
    dialogs->on_file = [&opened](DialogCallback<Paths> done) { opened.set_value(std::move(done)); };
    auto runtime = std::make_shared<platform::AsyncRuntime>(1, 1);
    auto importing = boost::asio::co_spawn(
        runtime->executor(),
        slotted(app::import_color_profile_command({runtime, nullptr, dialogs},
                                                  app::Arguments(nlohmann::json::object()))),
        boost::asio::use_future);
    // Returns only once the dialog has been opened, so the work started next really does run
    // beside a waiting import.
    DialogCallback<Paths> answer = opened.get_future().get();

    auto other_work = boost::asio::co_spawn(
        runtime->executor(), slotted(platform::run_blocking(*runtime, [] { return 7; })),
        boost::asio::use_future);
    // If the import held the only blocking thread, this work would stay queued. The time limit
    // turns that into a failure instead of a hang.
    ASSERT_EQ(other_work.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const auto seven = other_work.get();
    ASSERT_TRUE(*seven) << seven->error();
    EXPECT_EQ(seven->value(), 7);

    answer(std::optional<Paths>());  // the user cancels
    ASSERT_EQ(importing.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // get may be called only once on a future, so the reply is kept for both checks.
    const auto reply = importing.get();
    ASSERT_TRUE(*reply) << reply->error();
    // A cancelled import is a success whose reply is a JSON null, not an error.
    EXPECT_EQ((*reply)->text(), "null");
}

}  // namespace
