// The test host's update options: two endpoints at most, its own trust and key ("" is no key), and
// loopback addresses where nothing listens for the endpoints not given.
#include <gtest/gtest.h>

#include "main/startup.hpp"
#include "main/test_host_options.hpp"

namespace {

// What the options put in place of an endpoint not given. The tests compare the whole address, so
// its path counts as much as the port.
constexpr const char* kUnreachable = "https://127.0.0.1:1/print/windows/latest.json";

// Taking a vector lets the tests pass a braced list. The views point at string literals, which
// outlive the parsed options.
Result<app::TestHostOptions> parse(std::vector<std::string_view> arguments) {
    return app::parse_test_host_options(arguments);
}

// Three cases with all, one and no endpoints given show which settings come from the command line
// and which are filled in.
TEST(TestHostUpdateOptions, TheGivenSettingsInOrderAndLoopbackForWhatIsMissing) {
    auto all =
        parse({"--update-endpoint", "https://a/1", "--update-endpoint", "https://b/2",
               "--update-ca", "/ca.pem", "--update-pubkey", "KEY", "--installer-runner", "/run"});
    ASSERT_TRUE(all) << all.error();
    const updates::UpdateSettings given = app::test_host_update_settings(*all);
    // The endpoints must keep the order of the command line; compared as a vector, a swap fails
    // too.
    EXPECT_EQ(given.endpoints, (std::vector<std::string>{"https://a/1", "https://b/2"}));
    EXPECT_EQ(given.ca_file, std::filesystem::path("/ca.pem"));
    EXPECT_EQ(given.pubkey, "KEY");
    EXPECT_EQ(given.installer_runner, std::filesystem::path("/run"));

    auto one = parse({"--update-endpoint", "https://a/1", "--update-pubkey", ""});
    ASSERT_TRUE(one) << one.error();
    const updates::UpdateSettings first_only = app::test_host_update_settings(*one);
    // The missing second place is filled, so the list has two entries even when one was given.
    EXPECT_EQ(first_only.endpoints, (std::vector<std::string>{"https://a/1", kUnreachable}));
    EXPECT_EQ(first_only.pubkey, std::nullopt);

    auto none = parse({});
    ASSERT_TRUE(none) << none.error();
    const updates::UpdateSettings build = app::test_host_update_settings(*none);
    EXPECT_EQ(build.endpoints, (std::vector<std::string>{kUnreachable, kUnreachable}));
    // Compared with the build's own settings rather than a literal, so the test holds whatever key
    // is configured. An option left out falls back to that key, unlike the CA file and the runner,
    // which stay unset.
    EXPECT_EQ(build.pubkey, app::configured_update_settings().pubkey);
    EXPECT_EQ(build.ca_file, std::nullopt);
    EXPECT_EQ(build.installer_runner, std::nullopt);
    EXPECT_EQ(build.install_mode, "passive");
    EXPECT_EQ(build.download_stall, std::chrono::seconds(60));

    // Overrides the default of 60 seconds checked above.
    auto stall = parse({"--update-stall-seconds", "3"});
    ASSERT_TRUE(stall) << stall.error();
    EXPECT_EQ(app::test_host_update_settings(*stall).download_stall, std::chrono::seconds(3));
}

TEST(TestHostUpdateOptions, RefusesAThirdEndpointAMissingValueAndUnknownNames) {
    // A third endpoint and an unknown name get this same text, followed by the offending name in
    // quotes.
    const std::string use =
        "use --update-endpoint URL (at most twice), --update-ca FILE, --update-pubkey TEXT or "
        "--update-stall-seconds N, not ";
    // Each row pairs a command line with its exact error. For the stall time, 0 and 61 lie just
    // outside the range of 1 to 60, and 5s shows that a number with anything after it is refused
    // rather than cut to 5. An option at the end of the line with no value has its own message.
    const std::vector<std::pair<std::vector<std::string_view>, std::string>> rows{
        {{"--update-endpoint", "https://a", "--update-endpoint", "https://b", "--update-endpoint",
          "https://c"},
         use + "\"--update-endpoint\""},
        {{"--update-ca"}, "--update-ca needs a value"},
        {{"--installer-runner"}, "--installer-runner needs a value"},
        {{"--update-key", "x"}, use + "\"--update-key\""},
        {{"--update-stall-seconds", "0"},
         "--update-stall-seconds needs seconds from 1 to 60, not \"0\""},
        {{"--update-stall-seconds", "61"},
         "--update-stall-seconds needs seconds from 1 to 60, not \"61\""},
        {{"--update-stall-seconds", "5s"},
         "--update-stall-seconds needs seconds from 1 to 60, not \"5s\""},
        {{"--update-stall-seconds"}, "--update-stall-seconds needs a value"},
    };
    for (const auto& [arguments, error] : rows) {
        auto options = parse(arguments);
        // Stops the test if the options were accepted, since there is then no error to read in the
        // next line.
        ASSERT_FALSE(options) << error;
        EXPECT_EQ(options.error(), error);
    }
}

}  // namespace
