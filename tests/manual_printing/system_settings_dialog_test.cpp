// The print system's settings dialog over the system dialogs: the asking thread waits for the
// dialog's one answer, given on whatever thread, and a dialog that vanishes unanswered fails.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "main/commands/system_settings_dialog.hpp"

namespace {

using platform::DialogCallback;
using platform::PrintOptions;

// Answers the print-settings dialog as the test says, from a thread of its own after a while.
class LateDialogs final : public platform::SystemDialogs {
  public:
    enum class Behaviour { Confirm, Cancel, Vanish };
    explicit LateDialogs(Behaviour behaviour) : behaviour_(behaviour) {}

    void pick_file(platform::OpenFileRequest,
                   DialogCallback<std::vector<std::filesystem::path>>) override {}
    void pick_folder(DialogCallback<std::filesystem::path>) override {}
    void save_file(platform::SaveFileRequest, DialogCallback<std::filesystem::path>) override {}
    void print_settings(platform::PrintSettingsRequest request,
                        DialogCallback<PrintOptions> done) override {
        asked = request;
        std::thread([behaviour = behaviour_, done = std::move(done)]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (behaviour == Behaviour::Confirm)
                done(std::optional<PrintOptions>(PrintOptions{{"media", "iso_a4_210x297mm"}}));
            else if (behaviour == Behaviour::Cancel)
                done(std::optional<PrintOptions>());
            // Vanish: the callback is dropped with this thread.
        }).detach();
    }

    platform::PrintSettingsRequest asked;

  private:
    Behaviour behaviour_;
};

const platform::SettingsDialogRequest request{
    "office", {{"media", "na_letter_8.5x11in"}}, {{"iso_a4_210x297mm", 21000, 29700}}};

TEST(SystemSettingsDialog, WaitsForTheConfirmedOptions) {
    auto dialogs = std::make_shared<LateDialogs>(LateDialogs::Behaviour::Confirm);
    const auto answer = app::system_settings_dialog(dialogs)->run(request);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, std::optional<PrintOptions>(PrintOptions{{"media", "iso_a4_210x297mm"}}));
    EXPECT_EQ(dialogs->asked.printer, "office");
    EXPECT_EQ(dialogs->asked.options, request.options);
    ASSERT_EQ(dialogs->asked.media.size(), 1u);
    EXPECT_EQ(dialogs->asked.media[0].name, "iso_a4_210x297mm");
}

TEST(SystemSettingsDialog, CancelAnswersNothing) {
    auto dialogs = std::make_shared<LateDialogs>(LateDialogs::Behaviour::Cancel);
    const auto answer = app::system_settings_dialog(dialogs)->run(request);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_FALSE(answer->has_value());
}

TEST(SystemSettingsDialog, ADialogThatVanishesFails) {
    auto dialogs = std::make_shared<LateDialogs>(LateDialogs::Behaviour::Vanish);
    const auto answer = app::system_settings_dialog(dialogs)->run(request);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "The printer's settings dialog closed unexpectedly.");
}

}  // namespace
