#pragma once
// The dialogs of the test host: answers read from a file, one JSON object a line, each taken in
// order by the next dialog of its kind:
//   {"kind": "pick_file", "paths": ["/abs/a.pdf"]}
//   {"kind": "pick_folder", "path": "/abs/dir"}
//   {"kind": "save_file", "path": "/abs/out.csv"}
//   {"kind": "print_settings", "ok": true, "options": {"media": "iso_a4_210x297mm", ...}}
//   {"kind": "open_document"}  (the desktop opens a saved file in its default application)
// Any kind with "cancel": true cancels (as does "ok": false for print settings); "fail": "text"
// makes the dialog fail with that text. A dialog with no answer left fails with
// "no scripted answer". Every dialog answers at once, on the calling thread.
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"
#include "platform/system_dialogs.hpp"
#include "platform/system_open.hpp"

namespace app {

class ScriptedDialogs final : public platform::SystemDialogs {
  public:
    struct Answer {
        enum class Outcome { Chosen, Cancelled, Failed } outcome = Outcome::Chosen;
        std::vector<std::filesystem::path> paths;  // one for pick_folder and save_file
        platform::PrintOptions options;
        std::string failure;
    };

    // Blank lines are skipped; a line that is not an answer fails with its line number.
    static Result<std::shared_ptr<ScriptedDialogs>> from_text(std::string_view text);
    static Result<std::shared_ptr<ScriptedDialogs>> from_file(const std::filesystem::path& file);

    void pick_file(platform::OpenFileRequest request,
                   platform::DialogCallback<std::vector<std::filesystem::path>> done) override;
    void pick_folder(platform::DialogCallback<std::filesystem::path> done) override;
    void save_file(platform::SaveFileRequest request,
                   platform::DialogCallback<std::filesystem::path> done) override;
    void print_settings(platform::PrintSettingsRequest request,
                        platform::DialogCallback<platform::PrintOptions> done) override;

    // True when the next "open_document" answer opens; each opened path is written to standard
    // error as "opened <path>", so that a test sees what the user would have been shown.
    bool open_document(const std::filesystem::path& path);

  private:
    Result<Answer> next(const std::string& kind);

    std::mutex mutex_;
    std::map<std::string, std::deque<Answer>, std::less<>> answers_;  // by kind, in file order
};

// The test host's desktop opener: answered by the scripted "open_document" answers.
class ScriptedDocumentOpener final : public platform::DocumentOpener {
  public:
    explicit ScriptedDocumentOpener(std::shared_ptr<ScriptedDialogs> dialogs)
        : dialogs_(std::move(dialogs)) {}
    bool open(const std::filesystem::path& path) override { return dialogs_->open_document(path); }

  private:
    std::shared_ptr<ScriptedDialogs> dialogs_;
};

}  // namespace app
