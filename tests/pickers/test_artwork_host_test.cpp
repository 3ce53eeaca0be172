// get_test_artwork through the test host, which finds the test pages in the build tree's
// resource folder as the installed application finds them in its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/test_host.hpp"

namespace {

using nlohmann::json;

// canonical() resolves links and throws when the page is not there, so a build tree without its
// resource folder fails while the cases are being built, before the host is started.
std::filesystem::path installed_page(const std::string& name) {
    const std::filesystem::path host = CORVANTA_TEST_HOST;
    // <build>/src/main/corvanta-test-host → <build>/share/corvanta-print
    const std::filesystem::path build = host.parent_path().parent_path().parent_path();
    return std::filesystem::canonical(build / "share" / "corvanta-print" / "test-artwork" / name);
}

TEST(TestArtworkHost, AnswersTheCheckedPathOfTheChosenPage) {
    struct Case {
        json arguments;
        std::string answer;
    };
    // The expected answer holds the full canonical path, because answers are compared as whole
    // strings.
    const auto ok = [](const std::string& page) {
        return json{{"ok", installed_page(page).string()}}.dump();
    };
    const std::string refused = R"({"error":"Choose the size or color test page."})";
    // The kind must match exactly, so "Size" and "colour" are refused. The unit counts only for
    // the size page, and only an exact "cm" picks centimetres: "CM", "mm", null or no unit at all
    // give the inch page.
    const std::vector<Case> cases{
        {{{"kind", "color"}}, ok("color-test.pdf")},
        {{{"kind", "color"}, {"unit", "cm"}}, ok("color-test.pdf")},
        {{{"kind", "size"}, {"unit", "cm"}}, ok("size-test-cm.pdf")},
        {{{"kind", "size"}}, ok("size-test-in.pdf")},
        {{{"kind", "size"}, {"unit", nullptr}}, ok("size-test-in.pdf")},
        {{{"kind", "size"}, {"unit", "CM"}}, ok("size-test-in.pdf")},
        {{{"kind", "size"}, {"unit", "mm"}}, ok("size-test-in.pdf")},
        {{{"kind", "Size"}}, refused},
        {{{"kind", "COLOR"}, {"unit", "cm"}}, refused},
        {{{"kind", "colour"}}, refused},
    };
    testing_support::TempDir home;
    std::vector<std::string> lines;
    // One request line per case, in the order of the table, so answer i belongs to case i and
    // lines[i] can name a failing request.
    for (const Case& c : cases)
        lines.push_back(json{{"cmd", "get_test_artwork"}, {"args", c.arguments}}.dump());
    testing_support::HostRun run = testing_support::run_host(
        {"--data-dir", (home.path() / "data").string()}, lines, home.path());
    // The loop below indexes the answers by case, so a host that stopped early has to end the test
    // here.
    ASSERT_EQ(run.answers.size(), cases.size()) << run.error_output;
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(run.answers[i], cases[i].answer) << lines[i];
    EXPECT_EQ(run.exit_code, 0) << run.error_output;
    // Nothing is kept or written: the data folder holds no more than start-up makes.
    EXPECT_FALSE(std::filesystem::exists(home.path() / "data" / "state.json"));
}

}  // namespace
