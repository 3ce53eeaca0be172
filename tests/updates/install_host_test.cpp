// Installing the ready update through the test host: "Restart & update", the exit-time install,
// and the refusals, with a recording runner in front of the installer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <thread>

#include "platform/crypto_sha256.hpp"
#include "support/file_content.hpp"
#include "updates/support_update_host.hpp"

namespace {

using namespace update_fixtures;
using namespace std::chrono_literals;
using testing_support::read_file;

constexpr const char* kCheck = R"({"cmd":"update_check"})";
constexpr const char* kInstall = R"({"cmd":"update_install"})";
constexpr const char* kInstallFailed =
    "Could not install the update. The previous app is unchanged.";

std::string runner() {
    return std::string(std::getenv("CORVANTA_SOURCE_DIR")) + "/tests/updates/record-installer.sh";
}

// A world whose update is ready in the data folder, and a host that made it so and has ended.
struct InstallWorld {
    UpdateWorld world;
    std::filesystem::path record = world.root() / "record.txt";
    std::filesystem::path temporary = world.root() / "tmp";
    InstallWorld() {
        std::filesystem::create_directories(temporary);
        const std::string signature = world.serve_installer("installer.exe");
        world.offer("0.13.15", world.server().installer_url("installer.exe"), signature);
        world.turn_automatic_off();
    }
    std::map<std::string, std::string> environment() const {
        return {{"CORVANTA_INSTALL_RECORD", record.string()}, {"TMPDIR", temporary.string()}};
    }
    std::vector<std::string> arguments(const std::string& runner_path) const {
        return {"--installer-runner", runner_path};
    }
    // A host with the update ready in it.
    std::unique_ptr<testing_support::TestHost> ready_host(
        const std::string& runner_path = runner()) {
        auto host = world.start_host(arguments(runner_path), environment());
        EXPECT_EQ(answer(*host, kCheck), nlohmann::json({{"ok", nullptr}}));
        EXPECT_EQ(status_of(*host)["phase"], "ready");
        return host;
    }
    std::map<std::string, std::string> recorded() const {
        std::map<std::string, std::string> lines;
        for (int i = 0; i < 200 && read_file(record).find("finished") == std::string::npos; ++i)
            std::this_thread::sleep_for(25ms);
        std::istringstream text(read_file(record));
        for (std::string line; std::getline(text, line);)
            lines[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
        return lines;
    }
};

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : " ") + part;
    return text;
}

void expect_handed_over(const InstallWorld& install, bool restart) {
    const auto record = install.recorded();
    ASSERT_TRUE(record.contains("finished")) << read_file(install.record);
    const std::string installer = record.at("args").substr(0, record.at("args").find(' '));
    EXPECT_EQ(std::filesystem::path(installer).parent_path().parent_path(), install.temporary);
    std::vector<std::string> expected{installer, "--mode=passive", "--update"};
    if (restart) {
        expected.push_back("--restart");
        expected.push_back("--");
        for (const std::string& argument :
             install.world.host_arguments(install.arguments(runner())))
            expected.push_back(argument);
    }
    EXPECT_EQ(record.at("args"), joined(expected));
    EXPECT_EQ(record.at("sha256"), platform::sha256_hex(install.world.served("installer.exe")));
    EXPECT_EQ(record.at("modes"), "700 700");
    std::istringstream ids(record.at("sid"));
    std::string session, label, pid;
    ids >> session >> label >> pid;
    EXPECT_EQ(session, pid);  // a session of its own
    EXPECT_EQ(record.at("fds"), "0:/dev/null 1:/dev/null 2:/dev/null");
    EXPECT_EQ(file_names(install.world.updates()),
              (std::vector<std::string>{"pending.exe", "pending.json"}));
}

TEST(UpdateInstallHost, RestartAndUpdateHandsTheInstallerOverAndExits) {
    InstallWorld install;
    auto host = install.ready_host();
    host->send(kInstall);
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(host->wait(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 1s);
    expect_handed_over(install, true);
}

TEST(UpdateInstallHost, AnExitWithAutomaticUpdatesOnInstallsWithoutRestart) {
    InstallWorld install;
    install.ready_host();
    testing_support::write_file(install.world.data() / "update-preferences.json",
                                R"({"automatic":true})");
    // The start-up check finds the stored installer and makes it ready again.
    auto host = install.world.start_host(install.arguments(runner()), install.environment());
    EXPECT_EQ(
        watch_until([&] { return status_of(*host); }, {"ready", "error"}, 20s).back()["phase"],
        "ready");
    host->close_input();
    EXPECT_EQ(host->wait(), 0);
    expect_handed_over(install, false);
}

TEST(UpdateInstallHost, AnExitWithAutomaticUpdatesOffInstallsNothing) {
    InstallWorld install;
    auto host = install.ready_host();
    host->close_input();
    EXPECT_EQ(host->wait(), 0);
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(std::filesystem::exists(install.record));
}

TEST(UpdateInstallHost, AnExitAfterALaterFailedCheckRecordsWhyNothingWasInstalled) {
    InstallWorld install;
    install.ready_host();
    testing_support::write_file(install.world.data() / "update-preferences.json",
                                R"({"automatic":true})");
    install.world.server().set_manifest(1, "{");
    auto host = install.world.start_host(install.arguments(runner()), install.environment());
    // The start-up check fails; a requested one finds the same.
    watch_until([&] { return status_of(*host); }, {"error"}, 20s);
    install.world.offer("0.13.15", install.world.server().installer_url("installer.exe"),
                        install.world.serve_installer("installer.exe"));
    EXPECT_EQ(answer(*host, kCheck), nlohmann::json({{"ok", nullptr}}));
    install.world.server().set_manifest(1, "{");
    EXPECT_EQ(answer(*host, kCheck)["error"],
              "Could not check for updates. You can keep printing and try again later.");
    host->close_input();
    EXPECT_EQ(host->wait(), 0);
    EXPECT_EQ(read_file(install.world.updates() / "last-error.txt"),
              "Check for updates before installing again.");
    EXPECT_FALSE(std::filesystem::exists(install.record));
}

TEST(UpdateInstallHost, RefusalsAnswerTheirTextAndStartNothing) {
    struct Row {
        std::string name;
        std::function<void(InstallWorld&)> damage;
        std::string runner_path;
        std::string error;
    };
    const std::string no_runner = "";
    const std::vector<Row> rows{
        {"installer deleted",
         [](InstallWorld& i) { std::filesystem::remove(i.world.updates() / "pending.exe"); },
         runner(), "Downloaded update is unavailable. Check again."},
        {"installer a pipe",
         [](InstallWorld& i) {
             std::filesystem::remove(i.world.updates() / "pending.exe");
             ::mkfifo((i.world.updates() / "pending.exe").c_str(), 0600);
         },
         runner(), "Downloaded update is unavailable. Check again."},
        {"installer replaced",
         [](InstallWorld& i) {
             testing_support::write_file(i.world.updates() / "pending.exe", "MZ");
         },
         runner(), "Update signature did not match. The current app is unchanged."},
        {"installer above 150 MiB",
         [](InstallWorld& i) {
             std::filesystem::resize_file(i.world.updates() / "pending.exe", 151u << 20);
         },
         runner(), "Invalid update package size."},
        {"runner missing", [](InstallWorld&) {}, "/nonexistent/runner", kInstallFailed},
        {"runner not executable", [](InstallWorld&) {},
         std::string(std::getenv("CORVANTA_SOURCE_DIR")) + "/tests/updates/CMakeLists.txt",
         kInstallFailed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        InstallWorld install;
        auto host = install.ready_host(row.runner_path);
        const std::string record = read_file(install.world.updates() / "pending.json");
        row.damage(install);
        EXPECT_EQ(answer(*host, kInstall), nlohmann::json({{"error", row.error}}));
        const nlohmann::json status = status_of(*host);
        EXPECT_EQ(status["phase"], "error");
        EXPECT_EQ(status["message"], row.error);
        EXPECT_TRUE(file_names(install.temporary).empty());
        EXPECT_EQ(read_file(install.world.updates() / "pending.json"), record);
        EXPECT_FALSE(std::filesystem::exists(install.record));
        // Still running, and a second attempt is refused by the phase.
        EXPECT_EQ(answer(*host, kInstall)["error"], "Check for updates before installing again.");
    }
}

TEST(UpdateInstallHost, WithoutARunnerAnInstallerLinuxCannotRunIsNotStarted) {
    InstallWorld install;
    auto host = install.world.start_host({}, install.environment());
    EXPECT_EQ(answer(*host, kCheck), nlohmann::json({{"ok", nullptr}}));
    EXPECT_EQ(answer(*host, kInstall), nlohmann::json({{"error", kInstallFailed}}));
    EXPECT_TRUE(file_names(install.temporary).empty());
    EXPECT_EQ(status_of(*host)["message"], kInstallFailed);
    // The clean-up before the start gave nothing up: the instance lock is still this host's.
    const auto second = testing_support::run_host(install.world.host_arguments(), {},
                                                  install.world.root() / "home");
    EXPECT_NE(second.exit_code, 0);
    EXPECT_EQ(second.error_output,
              "This CORVANTA application is already running. Use its existing window.\n");
    EXPECT_EQ(status_of(*host)["phase"], "error");
}

// At exit the stored installer is read as the command reads it: a pipe, other bytes or an
// oversized file end in "last-error.txt" and a prompt, normal exit, with nothing started.
TEST(UpdateInstallHost, AnExitWithABadStoredInstallerRecordsItsTextAndExitsAtOnce) {
    struct Row {
        std::string name;
        std::function<void(const std::filesystem::path& installer)> damage;
        std::string error;
    };
    const std::vector<Row> rows{
        {"a pipe",
         [](const std::filesystem::path& installer) {
             std::filesystem::remove(installer);
             ::mkfifo(installer.c_str(), 0600);
         },
         "Downloaded update is unavailable. Check again."},
        {"other bytes",
         [](const std::filesystem::path& installer) {
             testing_support::write_file(installer, "MZ other bytes");
         },
         "Update signature did not match. The current app is unchanged."},
        {"151 MiB",
         [](const std::filesystem::path& installer) {
             std::filesystem::resize_file(installer, 151u << 20);
         },
         "Invalid update package size."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        InstallWorld install;
        testing_support::write_file(install.world.data() / "update-preferences.json",
                                    R"({"automatic":true})");
        auto host = install.world.start_host(install.arguments(runner()), install.environment());
        ASSERT_EQ(
            watch_until([&] { return status_of(*host); }, {"ready", "error"}, 20s).back()["phase"],
            "ready");
        const std::string record = read_file(install.world.updates() / "pending.json");
        row.damage(install.world.updates() / "pending.exe");
        const auto closing = std::chrono::steady_clock::now();
        host->close_input();
        EXPECT_EQ(host->wait(), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - closing, 5s);
        EXPECT_EQ(read_file(install.world.updates() / "last-error.txt"), row.error);
        EXPECT_EQ(read_file(install.world.updates() / "pending.json"), record);
        EXPECT_TRUE(file_names(install.temporary).empty());
        std::this_thread::sleep_for(300ms);
        EXPECT_FALSE(std::filesystem::exists(install.record));
    }
}

TEST(UpdateInstallHost, AnInstallDuringACheckIsRefusedAndALaterOneWorks) {
    InstallWorld install;
    install.world.offer("0.13.15",
                        install.world.server().installer_url("installer.exe", "trickle=500,200"),
                        install.world.serve_installer("installer.exe"));
    testing_support::write_file(install.world.data() / "update-preferences.json",
                                R"({"automatic":true})");
    auto host = install.world.start_host(install.arguments(runner()), install.environment());
    watch_until([&] { return status_of(*host); }, {"downloading"}, 20s);
    EXPECT_EQ(answer(*host, kInstall),
              nlohmann::json({{"error", "An update operation is already running."}}));
    EXPECT_EQ(status_of(*host)["phase"], "downloading");
    EXPECT_EQ(
        watch_until([&] { return status_of(*host); }, {"ready", "error"}, 20s).back()["phase"],
        "ready");
    host->send(kInstall);
    EXPECT_EQ(host->wait(), 0);
    expect_handed_over(install, true);
}

TEST(UpdateInstallHost, AfterARestartNothingIsReadyToInstall) {
    InstallWorld install;
    install.ready_host();
    auto host = install.world.start_host(install.arguments(runner()), install.environment());
    EXPECT_EQ(answer(*host, kInstall)["error"], "Check for updates before installing again.");
    EXPECT_EQ(status_of(*host)["phase"], "error");
    host->close_input();
    EXPECT_EQ(host->wait(), 0);
    EXPECT_FALSE(std::filesystem::exists(install.record));
}

}  // namespace
