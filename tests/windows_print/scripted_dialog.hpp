#pragma once
// A settings dialog whose answers a test gives: OK with options, Cancel, or a failure. It keeps
// what it was asked, so a test can see where the dialog started.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/settings_dialog.hpp"

namespace scripted {

struct Answer {
    enum class Kind { ok, cancel, failure } kind = Kind::ok;
    platform::CupsOptions options;
    std::string failure;
};

inline Answer ok(platform::CupsOptions options) {
    return {Answer::Kind::ok, std::move(options), {}};
}
inline Answer cancel() {
    return {Answer::Kind::cancel, {}, {}};
}
inline Answer failure(std::string text) {
    return {Answer::Kind::failure, {}, std::move(text)};
}

class Dialog final : public platform::SettingsDialog {
  public:
    std::deque<Answer> answers;
    std::vector<platform::SettingsDialogRequest> asked;

    Result<std::optional<platform::CupsOptions>> run(
        const platform::SettingsDialogRequest& request) override {
        asked.push_back(request);
        if (answers.empty())
            return fail("no scripted answer");
        const Answer answer = answers.front();
        answers.pop_front();
        switch (answer.kind) {
            case Answer::Kind::ok:
                return std::optional(answer.options);
            case Answer::Kind::cancel:
                return std::optional<platform::CupsOptions>();
            case Answer::Kind::failure:
                return fail(answer.failure);
        }
        return fail("no scripted answer");
    }
};

}  // namespace scripted
