#pragma once
// The test host's command line: --data-dir DIR (else the application's own data folder),
// --dialogs FILE (the scripted dialog answers) and --serve PORT (the front end and POST /ipc on
// 127.0.0.1). For hot-folder runs cut short: --kill-before-file-call N and
// --kill-after-file-call N end the host by SIGKILL at a run's Nth file call, and
// --file-call-log FILE lists those calls.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "platform/result.hpp"

namespace app {

struct TestHostOptions {
    std::optional<std::filesystem::path> data_dir;
    std::optional<std::filesystem::path> dialogs;
    std::optional<std::uint16_t> serve_port;
    std::optional<std::uint64_t> kill_before_file_call;
    std::optional<std::uint64_t> kill_after_file_call;
    std::optional<std::filesystem::path> file_call_log;
};

Result<TestHostOptions> parse_test_host_options(std::span<const std::string_view> arguments);

}  // namespace app
