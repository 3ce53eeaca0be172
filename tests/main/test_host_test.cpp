// The test host's own parts: its options and its scripted dialog answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/test_host_options.hpp"
#include "main/test_host_scripted_dialogs.hpp"
#include "support/test_host.hpp"

namespace {

using app::ScriptedDialogs;
using std::filesystem::path;
using testing_support::run_host;
using testing_support::TempDir;

// Covers the script of dialog answers, the command-line options, and the way the host process ends
// when either is wrong. A script is parsed as a whole into a dialogs object, which then hands out
// answers kind by kind through callbacks; the four helpers turn each callback into a return value.
// An answer holds a choice, an empty value for a cancelled dialog, or an error text. Options go
// through the parser directly, and the last test repeats bad input against the real process.
platform::DialogAnswer<std::vector<path>> pick_file(ScriptedDialogs& dialogs) {
    std::optional<platform::DialogAnswer<std::vector<path>>> got;
    dialogs.pick_file({}, [&got](auto answer) { got.emplace(std::move(answer)); });
    return std::move(*got);
}

// Works only because the callback runs before pick_folder returns: got is a local captured by
// reference and is read straight after the call.
platform::DialogAnswer<path> pick_folder(ScriptedDialogs& dialogs) {
    std::optional<platform::DialogAnswer<path>> got;
    dialogs.pick_folder([&got](auto answer) { got.emplace(std::move(answer)); });
    return std::move(*got);
}

platform::DialogAnswer<path> save_file(ScriptedDialogs& dialogs) {
    std::optional<platform::DialogAnswer<path>> got;
    dialogs.save_file({}, [&got](auto answer) { got.emplace(std::move(answer)); });
    return std::move(*got);
}

// The fixed printer name only fills the request; the tests compare the options that the script
// gives.
platform::DialogAnswer<platform::PrintOptions> print_settings(ScriptedDialogs& dialogs) {
    std::optional<platform::DialogAnswer<platform::PrintOptions>> got;
    dialogs.print_settings({"Studio", {}, {}},
                           [&got](auto answer) { got.emplace(std::move(answer)); });
    return std::move(*got);
}

// Throws because ASSERT macros work only in functions that return nothing. GoogleTest reports the
// exception, with the parse error in it, as a failure of the calling test.
std::shared_ptr<ScriptedDialogs> scripted(const std::string& text) {
    auto dialogs = ScriptedDialogs::from_text(text);
    if (!dialogs)
        throw std::runtime_error(dialogs.error());
    return *dialogs;
}

// The kinds are mixed in the script on purpose. The second pick_file gets b.png and c.jpg although
// a folder answer and a blank line stand in between, so each kind keeps its own place and blank
// lines are skipped.
TEST(ScriptedDialogs, EachKindTakesItsOwnAnswersInFileOrder) {
    auto dialogs = scripted(R"({"kind": "pick_file", "paths": ["/abs/a.pdf"]}
{"kind": "pick_folder", "path": "/abs/dir"}

{"kind": "pick_file", "paths": ["/abs/b.png", "/abs/c.jpg"]}
{"kind": "save_file", "path": "/abs/out.csv"}
{"kind": "print_settings", "ok": true, "options": {"media": "iso_a4_210x297mm", "print-color-mode": "color", "orientation-requested": "3", "copies": "1"}}
)");
    // The outer star opens the optional inside the answer, which is empty only when the dialog was
    // cancelled.
    EXPECT_EQ(*pick_file(*dialogs).value(), std::vector<path>{"/abs/a.pdf"});
    EXPECT_EQ(*pick_folder(*dialogs).value(), path("/abs/dir"));
    EXPECT_EQ(*pick_file(*dialogs).value(), (std::vector<path>{"/abs/b.png", "/abs/c.jpg"}));
    EXPECT_EQ(*save_file(*dialogs).value(), path("/abs/out.csv"));
    // The options are written here in another order than in the script, as the order does not
    // count.
    EXPECT_EQ(*print_settings(*dialogs).value(),
              (platform::PrintOptions{{"copies", "1"},
                                      {"media", "iso_a4_210x297mm"},
                                      {"orientation-requested", "3"},
                                      {"print-color-mode", "color"}}));
    // A script that has run out gives an error and not a cancel, so a test that opens one dialog
    // too many can tell the difference.
    EXPECT_EQ(pick_file(*dialogs).error(), "no scripted answer");
    EXPECT_EQ(pick_folder(*dialogs).error(), "no scripted answer");
    EXPECT_EQ(save_file(*dialogs).error(), "no scripted answer");
    EXPECT_EQ(print_settings(*dialogs).error(), "no scripted answer");
}

TEST(ScriptedDialogs, CancelAndFailAnswersOfEveryKind) {
    auto dialogs = scripted(R"({"kind": "pick_file", "cancel": true}
{"kind": "pick_folder", "cancel": true}
{"kind": "save_file", "cancel": true}
{"kind": "print_settings", "cancel": true}
{"kind": "print_settings", "ok": false}
{"kind": "pick_file", "fail": "not a local file"}
{"kind": "pick_folder", "fail": "channel closed"}
{"kind": "save_file", "fail": "no space"}
{"kind": "print_settings", "fail": "driver gone"}
{"kind": "pick_file", "cancel": false, "paths": ["/abs/a.pdf"]}
)");
    EXPECT_FALSE(pick_file(*dialogs).value());
    EXPECT_FALSE(pick_folder(*dialogs).value());
    EXPECT_FALSE(save_file(*dialogs).value());
    EXPECT_FALSE(print_settings(*dialogs).value());
    // This answer comes from "ok": false, the one before it from "cancel": true; both read as a
    // cancelled dialog.
    EXPECT_FALSE(print_settings(*dialogs).value());
    EXPECT_EQ(pick_file(*dialogs).error(), "not a local file");
    EXPECT_EQ(pick_folder(*dialogs).error(), "channel closed");
    EXPECT_EQ(save_file(*dialogs).error(), "no space");
    EXPECT_EQ(print_settings(*dialogs).error(), "driver gone");
    // "cancel": false does not cancel, so the paths beside it count.
    EXPECT_EQ(*pick_file(*dialogs).value(), std::vector<path>{"/abs/a.pdf"});
}

TEST(ScriptedDialogs, LinesThatAreNotAnswersNameTheirLine) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"nope", "dialog answers, line 1: expected ident at line 1 column 2"},
        {"\n[1]", "dialog answers, line 2: an answer must be a JSON object"},
        {R"({"kind": "open"})", R"(dialog answers, line 1: unknown dialog kind "open")"},
        {R"({"paths": []})", R"(dialog answers, line 1: "kind" must be a string)"},
        {R"({"kind": "pick_file", "paths": []})",
         R"(dialog answers, line 1: "paths" must be a list of at least one path)"},
        {R"({"kind": "pick_file", "paths": [1]})",
         R"(dialog answers, line 1: "paths" must hold strings)"},
        {R"({"kind": "pick_folder"})", R"(dialog answers, line 1: "path" must be a string)"},
        {R"({"kind": "save_file", "fail": 3})",
         R"(dialog answers, line 1: "fail" must be a string)"},
        {R"({"kind": "save_file", "cancel": "yes"})",
         R"(dialog answers, line 1: "cancel" must be true or false)"},
        {R"({"kind": "print_settings", "options": {}})",
         R"(dialog answers, line 1: "ok" must be true or false)"},
        {R"({"kind": "print_settings", "ok": true, "options": {"copies": 1}})",
         R"(dialog answers, line 1: "options" must be an object of strings)"},
    };
    // Each text is parsed by itself, so one bad line is enough to refuse a script, and it is
    // refused on reading, before any dialog is asked for.
    for (const auto& [text, error] : cases) {
        auto dialogs = ScriptedDialogs::from_text(text);
        ASSERT_FALSE(dialogs) << text;
        EXPECT_EQ(dialogs.error(), error) << text;
    }
}

// The arguments are views, not copies. The tests pass string literals, which outlive the call.
Result<app::TestHostOptions> parse(std::vector<std::string_view> arguments) {
    return app::parse_test_host_options(arguments);
}

TEST(TestHostOptions, TakesTheThreeOptions) {
    auto none = parse({});
    ASSERT_TRUE(none);
    // An option that was not given stays empty instead of taking a default, so the caller can tell
    // the two apart.
    EXPECT_FALSE(none->data_dir || none->dialogs || none->serve_port);

    // The order differs from the one in the usage text, since options may come in any order.
    auto all = parse({"--dialogs", "/d.jsonl", "--serve", "8123", "--data-dir", "/data"});
    ASSERT_TRUE(all) << all.error();
    EXPECT_EQ(all->data_dir, path("/data"));
    EXPECT_EQ(all->dialogs, path("/d.jsonl"));
    // The port arrives as text and is kept as a number.
    EXPECT_EQ(all->serve_port, 8123);

    auto cloud = parse({"--cloud-api", "127.0.0.1:4431", "--cloud-web", "127.0.0.1:4432",
                        "--cloud-ca", "/ca.pem"});
    ASSERT_TRUE(cloud) << cloud.error();
    EXPECT_EQ(cloud->cloud_api, "127.0.0.1:4431");
    EXPECT_EQ(cloud->cloud_web, "127.0.0.1:4432");
    EXPECT_EQ(cloud->cloud_ca, path("/ca.pem"));
    EXPECT_FALSE(none->cloud_api || none->cloud_web || none->cloud_ca);
}

TEST(TestHostOptions, RefusesWhatItDoesNotKnow) {
    // The ports sit just outside both ends of the range: 0 is below 1, and 65536 would wrap to 0
    // in 16 bits. "80x" begins with a valid port, so the whole text has to be read as a number,
    // not only its start.
    const std::vector<std::pair<std::vector<std::string_view>, std::string>> cases{
        {{"--data"},
         R"(unknown option "--data"; use --data-dir DIR, --dialogs FILE, --serve PORT, --cloud-api HOST:PORT, --cloud-web HOST:PORT or --cloud-ca FILE)"},
        {{"--data-dir"}, "--data-dir needs a value"},
        {{"--serve", "0"}, R"(--serve needs a port between 1 and 65535, not "0")"},
        {{"--serve", "65536"}, R"(--serve needs a port between 1 and 65535, not "65536")"},
        {{"--serve", "80x"}, R"(--serve needs a port between 1 and 65535, not "80x")"},
    };
    for (const auto& [arguments, error] : cases) {
        auto options = parse(arguments);
        ASSERT_FALSE(options) << error;
        EXPECT_EQ(options.error(), error);
    }
}

// The same mistakes as above, now seen from outside: the process prints the parser's text with a
// line break added and ends with code 2.
TEST(TestHost, BadOptionsAndDialogFilesEndItBeforeStartUp) {
    TempDir home;
    // The line is valid JSON with a kind that does not exist, so it gets past the JSON parser and
    // fails on its meaning.
    testing_support::write_file(home.path() / "dialogs.jsonl", "{\"kind\": \"pick\"}\n");
    const std::string data = (home.path() / "data").string();
    // clang-format off
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--bogus"}, "unknown option \"--bogus\"; use --data-dir DIR, --dialogs FILE, --serve PORT, --cloud-api HOST:PORT, --cloud-web HOST:PORT or --cloud-ca FILE\n"},
        {{"--data-dir", data, "--dialogs", (home.path() / "dialogs.jsonl").string()}, "dialog answers, line 1: unknown dialog kind \"pick\"\n"},
        {{"--data-dir", data, "--dialogs", (home.path() / "missing.jsonl").string()}, "Could not read " + (home.path() / "missing.jsonl").string() + ": No such file or directory (os error 2)\n"},
    };
    // clang-format on
    for (const auto& [arguments, error] : cases) {
        auto run = run_host(arguments, {}, home.path());
        EXPECT_EQ(run.exit_code, 2) << error;
        EXPECT_EQ(run.error_output, error);
    }
    // Start-up creates the data folder, so its absence after all the runs shows that options and
    // dialogs are checked first.
    EXPECT_FALSE(std::filesystem::exists(home.path() / "data")) << "start-up ran";
}

}  // namespace
