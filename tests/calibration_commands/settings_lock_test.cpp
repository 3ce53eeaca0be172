// The back-end lock while a draft's settings dialog is open, in process so that the test holds the
// dialog open: a ruler waits for it, but a unit that is no unit is answered at once.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <optional>

#include "calibration_commands/support_in_process.hpp"

namespace {

using manual::Json;
using namespace std::chrono_literals;

// Print-settings dialogs that confirm the photo queue's 6x8 paper, except the one the test holds
// open until it cancels it.
class HeldDialogs final : public platform::SystemDialogs {
  public:
    void pick_file(platform::OpenFileRequest,
                   platform::DialogCallback<std::vector<std::filesystem::path>> done) override {
        done(fail("not used"));
    }
    void pick_folder(platform::DialogCallback<std::filesystem::path> done) override {
        done(fail("not used"));
    }
    void save_file(platform::SaveFileRequest,
                   platform::DialogCallback<std::filesystem::path> done) override {
        done(fail("not used"));
    }
    void print_settings(platform::PrintSettingsRequest,
                        platform::DialogCallback<platform::PrintOptions> done) override {
        std::lock_guard hold(mutex_);
        if (!hold_next_) {
            done(std::optional<platform::PrintOptions>(
                platform::PrintOptions{{"media", "na_index-4x6-ext_6x8in"}, {"copies", "1"}}));
            return;
        }
        held_ = std::move(done);
        opened_.set_value();
    }

    void hold_next() {
        std::lock_guard hold(mutex_);
        hold_next_ = true;
    }
    bool wait_until_open() {
        return opened_.get_future().wait_for(20s) == std::future_status::ready;
    }
    void cancel() {
        platform::DialogCallback<platform::PrintOptions> done;
        {
            std::lock_guard hold(mutex_);
            done = std::move(held_);
        }
        done(std::optional<platform::PrintOptions>());
    }

  private:
    std::mutex mutex_;
    bool hold_next_ = false;
    std::promise<void> opened_;
    platform::DialogCallback<platform::PrintOptions> held_;
};

class DraftSettingsLock : public testing::Test {
  protected:
    std::shared_ptr<HeldDialogs> dialogs = std::make_shared<HeldDialogs>();
    calibration_support::InProcessBackend in_process{dialogs};
};

TEST_F(DraftSettingsLock, ARulerWaitsForTheOpenDialogAndAWrongUnitDoesNot) {
    const std::string photo = in_process.printer_id("photo");
    const std::string preset =
        in_process.ok("save_preset", {{"preset", {{"name", "Held"}, {"printerId", photo}}}})
            .value("id", "");
    in_process.ok("open_print_settings", {{"presetId", preset}});
    const std::string draft =
        in_process.ok("calibration_begin", {{"presetId", preset}}).value("id", "");

    dialogs->hold_next();
    auto settings = in_process.invoke("calibration_settings", {{"presetId", draft}});
    ASSERT_TRUE(dialogs->wait_until_open());
    auto ruler = in_process.invoke("calibration_ruler", {{"presetId", draft}, {"unit", "in"}});
    auto wrong_unit = in_process.invoke("calibration_ruler", {{"presetId", draft}, {"unit", "CM"}});
    ASSERT_EQ(wrong_unit.wait_for(20s), std::future_status::ready);
    app::CommandReply refused = wrong_unit.get();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Choose inches or centimeters.");
    EXPECT_EQ(ruler.wait_for(300ms), std::future_status::timeout);

    dialogs->cancel();
    ASSERT_EQ(settings.wait_for(20s), std::future_status::ready);
    app::CommandReply cancelled = settings.get();
    ASSERT_TRUE(cancelled) << cancelled.error();
    EXPECT_EQ(cancelled->tree().at("saved"), false);
    ASSERT_EQ(ruler.wait_for(20s), std::future_status::ready);
    app::CommandReply written = ruler.get();
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(written->tree().at("expectedLengthMm"), 101.6);
}

}  // namespace
