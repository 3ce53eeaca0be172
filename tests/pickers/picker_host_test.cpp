// pick_file and pick_folder through the test host, with the dialogs' answers scripted.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/test_host.hpp"

namespace {

using nlohmann::json;
using testing_support::TempDir;

struct Case {
    std::string dialog_answer;  // one line of the --dialogs file
    std::string request;
    std::string answer;
};

void expect_answers(const std::vector<Case>& cases) {
    TempDir home;
    std::string answers_file;
    std::vector<std::string> requests;
    for (const Case& c : cases) {
        answers_file += c.dialog_answer + "\n";
        requests.push_back(c.request);
    }
    testing_support::write_file(home.path() / "dialogs.jsonl", answers_file);
    testing_support::HostRun run =
        testing_support::run_host({"--data-dir", (home.path() / "data").string(), "--dialogs",
                                   (home.path() / "dialogs.jsonl").string()},
                                  requests, home.path());
    ASSERT_EQ(run.answers.size(), cases.size()) << run.error_output;
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(run.answers[i], cases[i].answer)
            << cases[i].request << " " << cases[i].dialog_answer;
    EXPECT_EQ(run.exit_code, 0) << run.error_output;
}

const std::string kPickFile = R"({"cmd":"pick_file","args":{}})";
const std::string kPickFolder = R"({"cmd":"pick_folder","args":{}})";

std::string ok_path(const std::string& path) {
    return json{{"ok", path}}.dump();
}

TEST(Pickers, AnswerTheChosenPathUnchanged) {
    expect_answers({
        // Capital extensions, an extension of none of the filters and characters outside the
        // basic multilingual plane are all answered as chosen.
        {R"({"kind":"pick_file","paths":["/art/PHOTO.JPG"]})", kPickFile,
         ok_path("/art/PHOTO.JPG")},
        {R"({"kind":"pick_file","paths":["/art/notes.txt"]})", kPickFile,
         ok_path("/art/notes.txt")},
        {R"({"kind":"pick_file","paths":["/art/\ud83d\uddbc\ufe0f poster.pdf"]})", kPickFile,
         ok_path("/art/\xF0\x9F\x96\xBC\xEF\xB8\x8F poster.pdf")},
        {R"({"kind":"pick_folder","path":"/hot folders/\ud83d\udcc1 in"})", kPickFolder,
         ok_path("/hot folders/\xF0\x9F\x93\x81 in")},
        // The picker checks nothing beyond the dialog: a path that does not exist is answered.
        {R"({"kind":"pick_folder","path":"/nowhere/at all"})", kPickFolder,
         ok_path("/nowhere/at all")},
    });
}

TEST(Pickers, CancelAnswersNull) {
    expect_answers({
        {R"({"kind":"pick_file","cancel":true})", kPickFile, R"({"ok":null})"},
        {R"({"kind":"pick_folder","cancel":true})", kPickFolder, R"({"ok":null})"},
    });
}

TEST(Pickers, DialogFailureIsASelectionThatIsNotLocal) {
    expect_answers({
        {R"({"kind":"pick_file","fail":"not a local path: sftp://host/a.pdf"})", kPickFile,
         R"({"error":"Choose a local file: not a local path: sftp://host/a.pdf"})"},
        {R"({"kind":"pick_folder","fail":"not a local path: smb://host/share"})", kPickFolder,
         R"({"error":"Choose a local folder: not a local path: smb://host/share"})"},
        // Each invocation opens its own dialog: with no answer left, the next one fails.
        {"", kPickFile, R"({"error":"Choose a local file: no scripted answer"})"},
        {"", kPickFolder, R"({"error":"Choose a local folder: no scripted answer"})"},
    });
}

}  // namespace
