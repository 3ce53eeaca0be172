#include "main/test_host_scripted_dialogs.hpp"

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "json/tree.hpp"
#include "platform/system_error.hpp"

namespace app {

namespace {

using Answer = ScriptedDialogs::Answer;

constexpr std::array<std::string_view, 5> kinds{"pick_file", "pick_folder", "save_file",
                                                "print_settings", "open_document"};

Result<std::string> text_member(const json::Tree& line, const char* key) {
    auto found = line.find(key);
    if (found == line.end() || !found->is_string())
        return fail(std::string("\"") + key + "\" must be a string");
    return found->get<std::string>();
}

Answer outcome_only(Answer::Outcome outcome) {
    Answer answer;
    answer.outcome = outcome;
    return answer;
}

Result<Answer> chosen_paths(const json::Tree& line) {
    auto found = line.find("paths");
    if (found == line.end() || !found->is_array() || found->empty())
        return fail("\"paths\" must be a list of at least one path");
    Answer answer;
    for (const json::Tree& path : *found) {
        if (!path.is_string())
            return fail("\"paths\" must hold strings");
        answer.paths.emplace_back(path.get<std::string>());
    }
    return answer;
}

Result<Answer> chosen_path(const json::Tree& line) {
    Answer answer;
    answer.paths.emplace_back(TRY(text_member(line, "path")));
    return answer;
}

Result<Answer> chosen_settings(const json::Tree& line) {
    auto ok = line.find("ok");
    if (ok == line.end() || !ok->is_boolean())
        return fail("\"ok\" must be true or false");
    if (!ok->get<bool>())
        return outcome_only(Answer::Outcome::Cancelled);
    Answer answer;
    auto options = line.find("options");
    if (options == line.end() || !options->is_object())
        return fail("\"options\" must be an object of strings");
    for (const auto& [name, value] : options->items()) {
        if (!value.is_string())
            return fail("\"options\" must be an object of strings");
        answer.options.emplace(name, value.get<std::string>());
    }
    return answer;
}

Result<Answer> answer_of(const std::string& kind, const json::Tree& line) {
    if (auto cancel = line.find("cancel"); cancel != line.end()) {
        if (!cancel->is_boolean())
            return fail("\"cancel\" must be true or false");
        if (cancel->get<bool>())
            return outcome_only(Answer::Outcome::Cancelled);
    }
    if (line.contains("fail")) {
        Answer answer = outcome_only(Answer::Outcome::Failed);
        answer.failure = TRY(text_member(line, "fail"));
        return answer;
    }
    if (kind == "pick_file")
        return chosen_paths(line);
    if (kind == "print_settings")
        return chosen_settings(line);
    if (kind == "open_document")
        return Answer{};
    return chosen_path(line);
}

Status add_line(std::map<std::string, std::deque<Answer>, std::less<>>& answers,
                std::string_view text) {
    json::Tree line = TRY(json::parse_tree(text));
    if (!line.is_object())
        return fail("an answer must be a JSON object");
    std::string kind = TRY(text_member(line, "kind"));
    bool known = false;
    for (std::string_view name : kinds)
        known = known || name == kind;
    if (!known)
        return fail("unknown dialog kind \"" + kind + "\"");
    answers[kind].push_back(TRY(answer_of(kind, line)));
    return {};
}

bool blank(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

template <class T>
void deliver(Result<Answer> answer, const platform::DialogCallback<T>& done, T (*chosen)(Answer&)) {
    if (!answer)
        return done(fail(std::move(answer).error()));
    switch (answer->outcome) {
        case Answer::Outcome::Cancelled:
            return done(std::optional<T>());
        case Answer::Outcome::Failed:
            return done(fail(answer->failure));
        case Answer::Outcome::Chosen:
            return done(std::optional<T>(chosen(*answer)));
    }
}

std::vector<std::filesystem::path> all_paths(Answer& answer) {
    return std::move(answer.paths);
}
std::filesystem::path first_path(Answer& answer) {
    return std::move(answer.paths.front());
}
platform::PrintOptions options_of(Answer& answer) {
    return std::move(answer.options);
}

}  // namespace

Result<std::shared_ptr<ScriptedDialogs>> ScriptedDialogs::from_text(std::string_view text) {
    auto dialogs = std::make_shared<ScriptedDialogs>();
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (blank(line))
            continue;
        Status added = add_line(dialogs->answers_, line);
        if (!added)
            return fail("dialog answers, line " + std::to_string(number) + ": " + added.error());
    }
    return dialogs;
}

Result<std::shared_ptr<ScriptedDialogs>> ScriptedDialogs::from_file(
    const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return fail("Could not read " + file.string() + ": " + platform::last_system_error_text());
    std::ostringstream text;
    text << stream.rdbuf();
    return from_text(text.str());
}

Result<Answer> ScriptedDialogs::next(const std::string& kind) {
    std::lock_guard lock(mutex_);
    auto found = answers_.find(kind);
    if (found == answers_.end() || found->second.empty())
        return fail("no scripted answer");
    Answer answer = std::move(found->second.front());
    found->second.pop_front();
    return answer;
}

void ScriptedDialogs::pick_file(platform::OpenFileRequest,
                                platform::DialogCallback<std::vector<std::filesystem::path>> done) {
    deliver(next("pick_file"), done, all_paths);
}

void ScriptedDialogs::pick_folder(platform::DialogCallback<std::filesystem::path> done) {
    deliver(next("pick_folder"), done, first_path);
}

void ScriptedDialogs::save_file(platform::SaveFileRequest,
                                platform::DialogCallback<std::filesystem::path> done) {
    deliver(next("save_file"), done, first_path);
}

void ScriptedDialogs::print_settings(platform::PrintSettingsRequest,
                                     platform::DialogCallback<platform::PrintOptions> done) {
    deliver(next("print_settings"), done, options_of);
}

bool ScriptedDialogs::open_document(const std::filesystem::path& path) {
    Result<Answer> answer = next("open_document");
    if (!answer || answer->outcome != Answer::Outcome::Chosen)
        return false;
    std::fprintf(stderr, "opened %s\n", path.c_str());
    return true;
}

}  // namespace app
