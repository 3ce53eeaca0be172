/*
 * Lets a test meet the back end in the middle of a print dialog. print_settings() either answers
 * on the spot or stores the callback and signals opened_; the test then calls wait_until_open(),
 * may look at asked(), and ends the dialog with cancel(). The mutex guards what both sides touch.
 */
#pragma once
// Print-settings dialogs for tests that run the back end in process: a dialog answers at once with
// the given options, or stays open until the test cancels it. Without options every dialog stays
// open; with them, only the one after hold_next().
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/system_dialogs.hpp"

namespace testing_support {

class HeldSettingsDialogs final : public platform::SystemDialogs {
  public:
    explicit HeldSettingsDialogs(std::optional<platform::PrintOptions> answer = std::nullopt)
        : answer_(std::move(answer)) {}

    void pick_file(platform::OpenFileRequest,
                   platform::DialogCallback<std::vector<std::filesystem::path>> done) override {
        // Fails at once, so a caller that opens an unexpected dialog is not left waiting.
        done(fail("not used"));
    }
    void pick_folder(platform::DialogCallback<std::filesystem::path> done) override {
        done(fail("not used"));
    }
    void save_file(platform::SaveFileRequest,
                   platform::DialogCallback<std::filesystem::path> done) override {
        done(fail("not used"));
    }
    void print_settings(platform::PrintSettingsRequest request,
                        platform::DialogCallback<platform::PrintOptions> done) override {
        std::lock_guard hold(mutex_);
        asked_ = std::move(request);
        if (answer_ && !hold_next_) {
            // Runs with mutex_ held, so the callback must not call back into this object.
            done(std::optional<platform::PrintOptions>(*answer_));
            return;
        }
        // Used up by this dialog, so the next one is answered again if there are options.
        hold_next_ = false;
        held_ = std::move(done);
        opened_.set_value();
    }

    void hold_next() {
        std::lock_guard hold(mutex_);
        hold_next_ = true;
    }
    bool wait_until_open() {
        // The signal is remembered, so the dialog may open before or during the wait; false after
        // 20 seconds. The future can be taken only once, so call this once per object.
        return opened_.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    }
    platform::PrintSettingsRequest asked() {
        std::lock_guard hold(mutex_);
        return asked_;
    }
    // Needs an open dialog. The callback is moved out under the lock and run after it, so it may
    // use this object again; the empty optional means closed without options, not an error.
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
    std::optional<platform::PrintOptions> answer_;
    bool hold_next_ = false;
    // Can be set only once, so an object can hold one dialog open in its lifetime.
    std::promise<void> opened_;
    platform::PrintSettingsRequest asked_;
    platform::DialogCallback<platform::PrintOptions> held_;
};

}  // namespace testing_support
