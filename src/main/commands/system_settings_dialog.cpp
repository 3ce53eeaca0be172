#include "main/commands/system_settings_dialog.hpp"

#include <future>
#include <utility>

namespace app {
namespace {

using Answer = Result<std::optional<platform::CupsOptions>>;

// Answers the waiting run exactly once: with the dialog's answer, or, when the dialog drops its
// callback unanswered, with a failure as the last owner lets go.
class PendingAnswer {
  public:
    std::future<Answer> future() { return promise_.get_future(); }
    void answer(Answer answer) {
        promise_.set_value(std::move(answer));
        answered_ = true;
    }
    ~PendingAnswer() {
        if (!answered_)
            promise_.set_value(fail("The printer's settings dialog closed unexpectedly."));
    }

  private:
    std::promise<Answer> promise_;
    bool answered_ = false;
};

class SystemSettingsDialog final : public platform::SettingsDialog {
  public:
    explicit SystemSettingsDialog(std::shared_ptr<platform::SystemDialogs> dialogs)
        : dialogs_(std::move(dialogs)) {}

    Answer run(const platform::SettingsDialogRequest& request) override {
        auto pending = std::make_shared<PendingAnswer>();
        std::future<Answer> answered = pending->future();
        dialogs_->print_settings(
            request, [pending](platform::DialogAnswer<platform::PrintOptions> answer) mutable {
                if (!pending)
                    return;  // a second answer of one dialog is not its answer
                pending->answer(std::move(answer));
                pending.reset();
            });
        pending.reset();
        return answered.get();
    }

  private:
    std::shared_ptr<platform::SystemDialogs> dialogs_;
};

}  // namespace

std::shared_ptr<platform::SettingsDialog> system_settings_dialog(
    std::shared_ptr<platform::SystemDialogs> dialogs) {
    return std::make_shared<SystemSettingsDialog>(std::move(dialogs));
}

}  // namespace app
