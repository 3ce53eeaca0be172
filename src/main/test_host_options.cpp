/*
 * Turns the test host's command line into options, and those options into the update and cloud
 * settings the back end starts with. Parsing walks the arguments once with a shared index: an
 * option that takes a value moves the index on to it, and the first bad option or value ends the
 * parse with an error text. The settings functions start from the build's configuration and
 * replace its hosts and endpoints with the given ones or loopback addresses, so the build's own
 * are not used.
 */
#include "main/test_host_options.hpp"

#include <charconv>
#include <string>

#include "main/app_config.hpp"
#include "main/startup.hpp"

namespace app {

namespace {

Result<std::uint16_t> port_of(std::string_view text) {
    unsigned value = 0;
    // The end pointer must reach the end of the text, or "80x" would pass as 80. The range is
    // tested before the cast to 16 bits, which would turn 65536 into 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535)
        return fail("--serve needs a port between 1 and 65535, not \"" + std::string(text) + "\"");
    return static_cast<std::uint16_t>(value);
}

Result<long> stall_seconds_of(std::string_view text) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A signed type parses "-5" as a number, so the lower bound is what refuses it.
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 60)
        return fail("--update-stall-seconds needs seconds from 1 to 60, not \"" +
                    std::string(text) + "\"");
    return value;
}

Result<std::uint64_t> call_number_of(std::string_view option, std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Calls are numbered from 1, so a 0 would never match one and the kill would silently not
    // happen.
    if (error != std::errc() || end != text.data() + text.size() || value == 0)
        return fail(std::string(option) + " needs a call number from 1, not \"" +
                    std::string(text) + "\"");
    return value;
}

bool known_option(std::string_view option) {
    for (const std::string_view known :
         {"--data-dir", "--dialogs", "--serve", "--kill-before-file-call", "--kill-after-file-call",
          "--file-call-log", "--installer-runner", "--cloud-api", "--cloud-web", "--cloud-ca"})
        if (option == known)
            return true;
    // Any name with this prefix passes here; take_update_option refuses the ones it does not know,
    // with a text that lists the update options.
    return option.starts_with("--update-");
}

constexpr std::string_view kUnreachableEndpoint = "https://127.0.0.1:1/print/windows/latest.json";
// Both the most endpoints the command line may give and the number the settings are filled up to.
constexpr std::size_t kEndpointCount = 2;
constexpr std::string_view kClosedLoopbackHost = "127.0.0.1:9";

Status take_update_option(TestHostOptions& options, std::string_view option,
                          std::span<const std::string_view> arguments, std::size_t& i) {
    // The index belongs to the caller's loop: moving it on to the value here keeps the loop from
    // reading that value as the next option.
    if (i + 1 == arguments.size())
        return fail(std::string(option) + " needs a value");
    const std::string value(arguments[++i]);
    // A third endpoint fails the size test, matches no later branch and so ends in the error
    // below, which names the limit.
    if (option == "--update-endpoint" && options.update_endpoints.size() < kEndpointCount)
        options.update_endpoints.push_back(value);
    else if (option == "--update-ca")
        options.update_ca = std::filesystem::path(value);
    else if (option == "--update-pubkey")
        options.update_pubkey = value;
    else if (option == "--installer-runner")
        options.installer_runner = std::filesystem::path(value);
    else if (option == "--update-stall-seconds")
        options.update_stall_seconds = TRY(stall_seconds_of(value));
    else
        return fail(
            "use --update-endpoint URL (at most twice), --update-ca FILE, --update-pubkey TEXT or "
            "--update-stall-seconds N, not \"" +
            std::string(option) + "\"");
    return {};
}

}  // namespace

updates::UpdateSettings test_host_update_settings(const TestHostOptions& options) {
    updates::UpdateSettings settings = configured_update_settings();
    settings.endpoints = options.update_endpoints;
    // With one endpoint given, the second becomes the unreachable one; with none given, both do.
    while (settings.endpoints.size() < kEndpointCount)
        settings.endpoints.emplace_back(kUnreachableEndpoint);
    settings.ca_file = options.update_ca;
    settings.installer_runner = options.installer_runner;
    if (options.update_stall_seconds)
        settings.download_stall = std::chrono::seconds(*options.update_stall_seconds);
    // Three cases: without the option the build's key stays, an empty value removes the key, and
    // any other text replaces it.
    if (options.update_pubkey)
        settings.pubkey = options.update_pubkey->empty() ? std::nullopt : options.update_pubkey;
    return settings;
}

auth::CloudSettings test_host_cloud_settings(const TestHostOptions& options) {
    auth::CloudSettings cloud = build_cloud_settings();
    cloud.api_host = options.cloud_api.value_or(std::string(kClosedLoopbackHost));
    cloud.web_host = options.cloud_web.value_or(std::string(kClosedLoopbackHost));
    cloud.ca_file = options.cloud_ca;
    return cloud;
}

Result<TestHostOptions> parse_test_host_options(std::span<const std::string_view> arguments) {
    TestHostOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view option = arguments[i];
        // The one option without a value, handled first because known_option does not list it and
        // would have it refused.
        if (option == "--manual-clock") {
            options.manual_clock = true;
            continue;
        }
        if (!known_option(option))
            return fail("unknown option \"" + std::string(option) +
                        "\"; use --data-dir DIR, --dialogs FILE, --serve PORT, --cloud-api "
                        "HOST:PORT, --cloud-web HOST:PORT or --cloud-ca FILE");
        // The installer runner is an update option without the prefix, so it has to be named here.
        if (option.starts_with("--update-") || option == "--installer-runner") {
            TRY(take_update_option(options, option, arguments, i));
            continue;
        }
        if (i + 1 == arguments.size())
            return fail(std::string(option) + " needs a value");
        // The next argument is taken whatever it looks like: "--data-dir --serve" makes "--serve"
        // the folder. When an option is repeated, the last value wins.
        const std::string_view value = arguments[++i];
        // The final else stands for --file-call-log, the only name left from known_option without
        // a branch. A name added to that list needs its own branch here, or its value would become
        // the log path.
        if (option == "--data-dir")
            options.data_dir = std::filesystem::path(value);
        else if (option == "--dialogs")
            options.dialogs = std::filesystem::path(value);
        else if (option == "--cloud-api")
            options.cloud_api = std::string(value);
        else if (option == "--cloud-web")
            options.cloud_web = std::string(value);
        else if (option == "--cloud-ca")
            options.cloud_ca = std::filesystem::path(value);
        else if (option == "--serve")
            options.serve_port = TRY(port_of(value));
        else if (option == "--kill-before-file-call")
            options.kill_before_file_call = TRY(call_number_of(option, value));
        else if (option == "--kill-after-file-call")
            options.kill_after_file_call = TRY(call_number_of(option, value));
        else
            options.file_call_log = std::filesystem::path(value);
    }
    return options;
}

}  // namespace app
