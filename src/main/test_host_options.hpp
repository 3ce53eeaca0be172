#pragma once
// The test host's command line: --data-dir DIR (else the application's own data folder),
// --dialogs FILE (the scripted dialog answers) and --serve PORT (the front end and POST /ipc on
// 127.0.0.1); --cloud-api HOST:PORT and --cloud-web HOST:PORT (the account's hosts, else a closed
// loopback port) and --cloud-ca FILE (certificates every cloud client trusts instead of the
// system's). For hot-folder runs cut short: --kill-before-file-call N and
// --kill-after-file-call N end the host by SIGKILL at a run's Nth file call, and
// --file-call-log FILE lists those calls. --update-endpoint URL (given twice: the first, then the
// second manifest address), --update-ca FILE (trust only its roots), --update-pubkey TEXT ("" for
// no key), --update-stall-seconds N (a download stalls after N seconds below its least speed
// instead of a minute) and --installer-runner PROGRAM (started in front of a downloaded
// installer, with its arguments). --manual-clock: the run time's time moves only when a test
// advances it (main/test_host_clock.hpp).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "auth/cloud_settings.hpp"
#include "platform/result.hpp"
#include "updates/updater.hpp"

namespace app {

struct TestHostOptions {
    std::optional<std::filesystem::path> data_dir;
    std::optional<std::filesystem::path> dialogs;
    std::optional<std::uint16_t> serve_port;
    std::optional<std::string> cloud_api;
    std::optional<std::string> cloud_web;
    std::optional<std::filesystem::path> cloud_ca;
    std::optional<std::uint64_t> kill_before_file_call;
    std::optional<std::uint64_t> kill_after_file_call;
    std::optional<std::filesystem::path> file_call_log;
    std::vector<std::string> update_endpoints;
    std::optional<std::filesystem::path> update_ca;
    std::optional<std::string> update_pubkey;
    std::optional<std::filesystem::path> installer_runner;
    std::optional<long> update_stall_seconds;
    bool manual_clock = false;
};

Result<TestHostOptions> parse_test_host_options(std::span<const std::string_view> arguments);

// The build's update settings with the options' endpoints, trust and key. Endpoints not given are
// loopback addresses where nothing listens, so that no check leaves the machine.
updates::UpdateSettings test_host_update_settings(const TestHostOptions& options);

// The build's client id with the options' account hosts and trust. Hosts not given are a closed
// loopback port, so that nothing reaches beyond this machine unless a test names its own.
auth::CloudSettings test_host_cloud_settings(const TestHostOptions& options);

}  // namespace app
