// Installing while the back end is busy, through the test host on the test printers: a long print
// holds the back-end lock, a running hot folder is a job source. Neither lets the update start,
// and neither is disturbed by the attempt. A receiver start that comes during an install waits
// for it.
#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <thread>

#include "support/file_content.hpp"
#include "support/manual_session.hpp"
#include "support/running_print.hpp"
#include "updates/support_update_host.hpp"

namespace {

using testing_support::print_is_running;
using namespace update_fixtures;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

constexpr const char* kInstall = R"({"cmd":"update_install"})";
constexpr const char* kStatus = R"({"cmd":"update_status"})";
constexpr const char* kSettingsOk =
    R"({"kind": "print_settings", "ok": true, "options": {"media": "na_index-4x6-ext_6x8in", "copies": "1"}})";

std::string request_line(const std::string& command, const Json& arguments) {
    return Json{{"cmd", command}, {"args", arguments}}.dump();
}

// An update made ready on the test printers' host, with a recording runner in front of the
// installer and the settings dialog answered once.
struct BusyWorld {
    UpdateWorld world;
    std::filesystem::path record = world.root() / "record.txt";
    std::filesystem::path temporary = world.root() / "tmp";
    std::filesystem::path dialogs = world.root() / "dialogs.jsonl";

    BusyWorld() {
        manual::use_test_printers();
        std::filesystem::create_directories(temporary);
        testing_support::write_file(dialogs, std::string(kSettingsOk) + "\n");
        world.offer("0.13.15", world.server().installer_url("installer.exe"),
                    world.serve_installer("installer.exe"));
    }
    std::unique_ptr<testing_support::TestHost> start_host(std::vector<std::string> extra = {}) {
        const std::string runner =
            std::string(std::getenv("CORVANTA_SOURCE_DIR")) + "/tests/updates/record-installer.sh";
        extra.insert(extra.end(), {"--dialogs", dialogs.string(), "--installer-runner", runner});
        return world.start_host(
            extra, {{"CORVANTA_INSTALL_RECORD", record.string()}, {"TMPDIR", temporary.string()}});
    }
    bool installer_started() const {
        std::this_thread::sleep_for(500ms);
        return std::filesystem::exists(record);
    }
    // The runner hashes the installer before it records anything: a large one takes a while.
    bool installer_recorded() const {
        const auto deadline = Clock::now() + 60s;
        while (!std::filesystem::exists(record) && Clock::now() < deadline)
            std::this_thread::sleep_for(50ms);
        return std::filesystem::exists(record);
    }
};

// The answer over POST /ipc, or null when the host ended before it answered.
Json answer_unless_ended(std::uint16_t port, const std::string& line) {
    try {
        return ipc_answer(port, line);
    } catch (const std::exception&) {
        return nullptr;
    }
}

Json call(testing_support::TestHost& host, const std::string& command, const Json& arguments) {
    return answer(host, request_line(command, arguments));
}

// A preset of the photo queue whose settings are saved, as the hot folder and a print need it.
std::string ready_preset(testing_support::TestHost& host) {
    std::string printer_id;
    for (const Json& printer : ok_value(host, request_line("get_printers", Json::object())))
        if (printer["name"] == "photo")
            printer_id = printer["id"];
    const Json preset = ok_value(host, request_line("save_preset", {{"preset",
                                                                     {{"name", "Photo 6x8"},
                                                                      {"printerId", printer_id},
                                                                      {"scalePercent", 100},
                                                                      {"offsetXMm", 0},
                                                                      {"offsetYMm", 0}}}}));
    const std::string id = preset["id"];
    EXPECT_EQ(call(host, "open_print_settings", {{"presetId", id}})["ok"]["saved"], true);
    return id;
}

// A host serving POST /ipc on a port of its own, with the update ready and a preset saved: the
// preset, which only this host's data folder holds, shows that what answers on the port is it.
struct ServedHost {
    std::uint16_t port = 0;
    std::unique_ptr<testing_support::TestHost> host;
    std::string preset;

    explicit ServedHost(BusyWorld& busy) {
        for (int attempt = 0; attempt < 20 && !host; ++attempt) {
            port = free_port();
            host = busy.start_host({"--serve", std::to_string(port)});
            if (host->request(kStatus).empty()) {
                host.reset();
                continue;
            }
            preset = ready_preset(*host);
            if (!answers_as_ours())
                host.reset();
        }
        if (!host)
            throw std::runtime_error("no port to serve on");
    }
    bool answers_as_ours() const {
        try {
            return ipc_answer(port, R"({"cmd":"get_app_state"})").dump().find(preset) !=
                   std::string::npos;
        } catch (const std::exception&) {
            return false;
        }
    }
};

TEST(UpdateBusyHost, RestartAndUpdateDuringALongPrintIsRefusedAndThePrintCompletes) {
    BusyWorld busy;
    busy.world.turn_automatic_off();
    ServedHost served(busy);
    testing_support::TestHost& host = *served.host;
    EXPECT_EQ(answer(host, R"({"cmd":"update_check"})"), Json({{"ok", nullptr}}));
    ASSERT_EQ(status_of(host)["phase"], "ready");
    const std::size_t documents_before = manual::received_documents("photo").size();
    const auto pdf = busy.world.root() / "sixty-pages.pdf";
    manual::write_pdf(pdf, 60, 100, 150);

    const auto state_file = busy.world.data() / "state.json";
    auto print = std::async(std::launch::async, [&] {
        return ipc_answer(served.port, request_line("print_file", {{"filePath", pdf.string()},
                                                                   {"presetId", served.preset}}));
    });
    const auto deadline = Clock::now() + 60s;
    while (!print_is_running(state_file) && Clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_LT(Clock::now(), deadline) << "the print never started";

    const Json refused = ipc_answer(served.port, kInstall);
    const bool print_ran_through_the_answer = print_is_running(state_file);
    EXPECT_EQ(refused,
              Json({{"error", "Wait for the current print or settings operation to finish."}}));
    EXPECT_TRUE(print_ran_through_the_answer);
    EXPECT_EQ(ipc_ok(served.port, kStatus)["phase"], "ready");

    const Json printed = print.get();
    EXPECT_EQ(printed["ok"]["status"], "submitted") << printed;
    EXPECT_EQ(manual::received_documents("photo").size(), documents_before + 1);
    EXPECT_FALSE(busy.installer_started());
    EXPECT_EQ(status_of(host)["phase"], "ready");

    // The print gave the lock back: the same request now hands the installer over.
    host.send(kInstall);
    EXPECT_EQ(host.wait(), 0);
    EXPECT_TRUE(busy.installer_started());
}

TEST(UpdateBusyHost, AHotFolderRunKeepsTheUpdateFromInstallingOnRequestAndAtExit) {
    BusyWorld busy;
    testing_support::write_file(busy.world.data() / "update-preferences.json",
                                R"({"automatic":true})");
    auto host = busy.start_host();
    ASSERT_EQ(
        watch_until([&] { return status_of(*host); }, {"ready", "error"}, 20s).back()["phase"],
        "ready");
    const std::string preset = ready_preset(*host);
    std::filesystem::create_directories(busy.world.root() / "in");
    std::filesystem::create_directories(busy.world.root() / "sent");
    const Json config{{"presetId", preset},
                      {"presetIds", Json::array()},
                      {"incomingFolder", (busy.world.root() / "in").string()},
                      {"sentFolder", (busy.world.root() / "sent").string()},
                      {"includeExisting", false}};
    ASSERT_EQ(call(*host, "start_automation", {{"config", config}})["ok"]["running"], true);
    const std::string pending = testing_support::read_file(busy.world.updates() / "pending.json");

    EXPECT_EQ(
        answer(*host, kInstall),
        Json({{"error", "Stop monitoring and automated printing before installing an update."}}));
    const Json status = status_of(*host);
    EXPECT_EQ(status["phase"], "ready");
    EXPECT_EQ(status["message"],
              "Update downloaded. It will install when you close Print after stopping "
              "monitoring, or choose Restart & update.");

    // At exit the run is still on: the install is skipped without a word and the host ends.
    host->close_input();
    EXPECT_EQ(host->wait(), 0) << host->error_output();
    EXPECT_FALSE(busy.installer_started());
    EXPECT_EQ(file_names(busy.world.updates()),
              (std::vector<std::string>{"pending.exe", "pending.json"}));
    EXPECT_EQ(testing_support::read_file(busy.world.updates() / "pending.json"), pending);
    EXPECT_TRUE(file_names(busy.temporary).empty());
}

// The install reads and verifies 120 MiB while the receiver start arrives 30 ms after it: the
// start waits for the back-end lock that the install holds until the process ends, so a receiver
// never runs beside an installer start. Should the start come first, the install is refused.
TEST(UpdateBusyHost, AnAssistantStartDuringAnInstallNeverRunsBesideTheInstaller) {
    BusyWorld busy;
    busy.world.turn_automatic_off();
    std::vector<std::uint8_t> large = make_installer(busy.world.root() / "build" / "large");
    large.resize(large.size() + (120u << 20), 0);
    busy.world.offer("0.13.15", busy.world.server().installer_url("large.exe"),
                     busy.world.serve("large.exe", large));
    ServedHost served(busy);
    EXPECT_EQ(answer(*served.host, R"({"cmd":"update_check"})"), Json({{"ok", nullptr}}));
    ASSERT_EQ(status_of(*served.host)["phase"], "ready");
    const Json start_arguments{
        {"port", free_port()}, {"allowLan", false}, {"presetIds", Json::array({served.preset})}};

    auto install =
        std::async(std::launch::async, [&] { return answer_unless_ended(served.port, kInstall); });
    std::this_thread::sleep_for(30ms);
    const Json started =
        answer_unless_ended(served.port, request_line("assistant_start", start_arguments));
    const Json installed = install.get();

    const bool receiver_ran = started.contains("ok") && started["ok"]["running"] == true;
    const bool host_ended = installed.is_null();
    if (host_ended) {
        EXPECT_EQ(served.host->wait(), 0);
    }
    const bool installer_ran = host_ended && busy.installer_recorded();
    EXPECT_FALSE(receiver_ran && installer_ran) << started << installed;
    EXPECT_TRUE(receiver_ran || installer_ran) << started << installed;
    if (!host_ended) {
        EXPECT_TRUE(installed.contains("error")) << installed;
        EXPECT_FALSE(busy.installer_started());
    }
}

}  // namespace
