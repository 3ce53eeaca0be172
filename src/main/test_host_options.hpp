#pragma once
// The test host's command line: --data-dir DIR (else the application's own data folder),
// --dialogs FILE (the scripted dialog answers) and --serve PORT (the front end and POST /ipc on
// 127.0.0.1); --cloud-api HOST:PORT and --cloud-web HOST:PORT (the account's hosts, else a closed
// loopback port) and --cloud-ca FILE (certificates every cloud client trusts instead of the
// system's).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace app {

struct TestHostOptions {
    std::optional<std::filesystem::path> data_dir;
    std::optional<std::filesystem::path> dialogs;
    std::optional<std::uint16_t> serve_port;
    std::optional<std::string> cloud_api;
    std::optional<std::string> cloud_web;
    std::optional<std::filesystem::path> cloud_ca;
};

Result<TestHostOptions> parse_test_host_options(std::span<const std::string_view> arguments);

}  // namespace app
