// After a restart the stored installer is used again without a download while it verifies; a
// stalled download ends after its stall time and leaves the next check free to run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <future>
#include <thread>

#include "support/file_content.hpp"
#include "updates/support_update_host.hpp"

namespace {

using namespace update_fixtures;
using namespace std::chrono_literals;

constexpr const char* kCheck = R"({"cmd":"update_check"})";

// A world whose offer was downloaded and made ready by one host, which has ended.
struct ReadyWorld {
    UpdateWorld world;
    std::string signature;
    // Runs one whole check in a first host. That host is local to the constructor, so it is gone
    // before a test damages the folder or starts its own host.
    ReadyWorld() {
        signature = world.serve_installer("installer.exe");
        world.offer("0.13.15", world.server().installer_url("installer.exe"), signature);
        // With automatic checks off, the requests counted later come only from the checks a test
        // asks for.
        world.turn_automatic_off();
        auto host = world.start_host();
        EXPECT_EQ(answer(*host, kCheck), nlohmann::json({{"ok", nullptr}}));
        EXPECT_EQ(status_of(*host)["phase"], "ready");
        // Drops the requests logged for the first download, so a test counts from zero.
        std::filesystem::remove(world.root() / "served" / "requests.jsonl");
    }
};

TEST(UpdateReuseHost, AfterARestartTheStoredInstallerIsReadyWithoutADownload) {
    ReadyWorld ready;
    // Taken before the restart, to show below that reusing the installer leaves the record byte
    // for byte as it was.
    const std::string record = testing_support::read_file(ready.world.updates() / "pending.json");
    auto host = ready.world.start_host();
    EXPECT_EQ(answer(*host, kCheck), nlohmann::json({{"ok", nullptr}}));
    const nlohmann::json status = status_of(*host);
    EXPECT_EQ(status["phase"], "ready");
    // Zero bytes and an unknown total show that the new host reached "ready" without any transfer
    // of its own.
    EXPECT_EQ(status["downloaded"], 0);
    EXPECT_TRUE(status["total"].is_null());
    EXPECT_EQ(status["version"], "0.13.15");
    EXPECT_TRUE(ready.world.server().installer_requests().empty());
    EXPECT_EQ(testing_support::read_file(ready.world.updates() / "pending.json"), record);
    EXPECT_EQ(testing_support::read_bytes(ready.world.updates() / "pending.exe"),
              ready.world.served("installer.exe"));
}

TEST(UpdateReuseHost, AStoredInstallerThatCannotBeUsedAnswersItsText) {
    // One way to spoil the stored update, the text the check must answer with, and the names that
    // must be left in the updates folder afterwards.
    struct Row {
        std::string name;
        std::function<void(const std::filesystem::path& updates)> damage;
        std::vector<std::string> extra_arguments;
        std::string error;
        std::vector<std::string> files;
    };
    // The outcomes form two groups. An incomplete update or a missing key leaves the folder as it
    // was found, while a changed installer costs the record: pending.json goes and pending.exe
    // stays.
    const std::vector<Row> rows{
        {"installer missing",
         [](const auto& updates) { std::filesystem::remove(updates / "pending.exe"); },
         {},
         "Cached update is incomplete. Check again.",
         {"pending.json"}},
        {"installer is a pipe",
         [](const auto& updates) {
             // The name has to be free first, because mkfifo fails on an existing path.
             std::filesystem::remove(updates / "pending.exe");
             ::mkfifo((updates / "pending.exe").c_str(), 0600);
         },
         {},
         "Cached update is incomplete. Check again.",
         {"pending.exe", "pending.json"}},
        {"no key configured",
         [](const auto&) {},
         {"--update-pubkey", ""},
         "Update channel is not configured.",
         {"pending.exe", "pending.json"}},
        {"installer above 150 MiB",
         [](const auto& updates) {
             // 151u << 20 is 158,334,976 bytes, one MiB above the limit named in the row. Growing
             // the file this way appends zeros without writing them out one by one.
             std::filesystem::resize_file(updates / "pending.exe", 151u << 20);
         },
         {},
         "The cached update changed. Check again to download a fresh copy.",
         {"pending.exe"}},
        {"installer altered",
         [](const auto& updates) { testing_support::write_file(updates / "pending.exe", "MZ!"); },
         {},
         "The cached update changed. Check again to download a fresh copy.",
         {"pending.exe"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh world, because the damage and the check both change the updates
        // folder.
        ReadyWorld ready;
        row.damage(ready.world.updates());
        auto host = ready.world.start_host(row.extra_arguments);
        EXPECT_EQ(answer(*host, kCheck), nlohmann::json({{"error", row.error}}));
        EXPECT_EQ(status_of(*host)["message"], row.error);
        // A check that answers with an error must not fall back to a download within the same
        // call.
        EXPECT_TRUE(ready.world.server().installer_requests().empty());
        EXPECT_EQ(file_names(ready.world.updates()), row.files);
    }
}

TEST(UpdateReuseHost, ADamagedRecordIsNoRecordAndTheInstallerIsDownloadedAgain) {
    // In order: text that is not JSON, a record without a signature, a signature that is a number,
    // and 71,680 blanks, which are far longer than a record and hold no value.
    for (const std::string& record :
         {std::string("not json"), std::string(R"({"version":"0.13.15","url":"x"})"),
          std::string(R"({"version":"0.13.15","signature":1,"url":"x"})"),
          std::string(70 * 1024, ' ')}) {
        ReadyWorld ready;
        testing_support::write_file(ready.world.updates() / "pending.json", record);
        auto host = ready.world.start_host();
        EXPECT_EQ(answer(*host, kCheck), nlohmann::json({{"ok", nullptr}}));
        // pending.exe itself is intact here, yet it is fetched again: without a readable record
        // there is no signature to verify it with.
        EXPECT_EQ(ready.world.server().installer_requests().size(), 1u);
    }
}

// A record that is a pipe is no record either: it is not waited on, and the check downloads.
TEST(UpdateReuseHost, ARecordThatIsAPipeIsNotWaitedOn) {
    ReadyWorld ready;
    const auto record = ready.world.updates() / "pending.json";
    std::filesystem::remove(record);
    // Opening a pipe for reading normally blocks until a writer appears, and no writer ever comes
    // here, so a host that simply opened the record would hang.
    ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0);
    auto host = ready.world.start_host();
    EXPECT_EQ(answer(*host, kCheck), nlohmann::json({{"ok", nullptr}}));
    EXPECT_EQ(status_of(*host)["phase"], "ready");
    EXPECT_EQ(ready.world.server().installer_requests().size(), 1u);
    // The finished check has put a real record in place of the pipe.
    EXPECT_TRUE(std::filesystem::is_regular_file(record));
}

// The host's stall time is shortened to 3 s; installer_request_test holds the minute.
TEST(UpdateReuseHost, AStalledDownloadFailsAfterAMinuteAndTheNextCheckRuns) {
    // Automatic checks stay on in this world, so the first download starts without a command and
    // the test only watches the status.
    UpdateWorld world;
    const std::string signature = world.serve_installer("installer.exe");
    world.offer("0.13.15", world.server().installer_url("installer.exe", "stall=1000"), signature);
    auto host = world.start_host({"--update-stall-seconds", "3"});
    const auto started = std::chrono::steady_clock::now();
    // The 120 s only bound the wait for a host that never gets to an end; the time that counts is
    // measured separately below.
    const auto seen = watch_until([&] { return status_of(*host); }, {"ready", "error"}, 120s);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(seen.back()["message"],
              "Update download could not be verified. The current app is unchanged; try again "
              "later.");
    // The count stays at the 1000 bytes that arrived before the stall, so the failure came in the
    // middle of the transfer and not before it.
    EXPECT_EQ(seen.back()["downloaded"], 1000);
    // The clock starts only after the host does, so the stall may already be running; half a
    // second of slack below the 3 s allows for that. The upper bound stays well under a minute,
    // which shows that the shortened time is in force.
    EXPECT_GT(took, 2500ms);
    EXPECT_LT(took, 30s);
    EXPECT_TRUE(file_names(world.updates()).empty());

    // The same host is asked again, now with a URL that does not stall. The installer bytes are
    // unchanged, so the earlier signature still fits.
    world.offer("0.13.15", world.server().installer_url("installer.exe"), signature);
    EXPECT_EQ(answer(*host, kCheck), nlohmann::json({{"ok", nullptr}}));
    EXPECT_EQ(status_of(*host)["phase"], "ready");
}

// An exit in the middle of a download is prompt: the transfer stops with the run time.
TEST(UpdateReuseHost, AnExitDuringADownloadIsPrompt) {
    UpdateWorld world;
    const std::string signature = world.serve_installer("installer.exe");
    world.offer("0.13.15", world.server().installer_url("installer.exe", "stall=1000"), signature);
    // Started without a shortened stall time, so an exit within 5 s cannot be explained by the
    // stall running out.
    auto host = world.start_host();
    watch_until([&] { return status_of(*host); }, {"downloading"}, 20s);
    // Measured from before the input closes until the process has ended, so the whole shutdown
    // counts.
    const auto closing = std::chrono::steady_clock::now();
    host->close_input();
    EXPECT_EQ(host->wait(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - closing, 5s);
}

// The same with the check asked for over POST /ipc, whose request the exit waits for: the download
// still stops at the end of input and leaves nothing behind.
TEST(UpdateReuseHost, AnExitDuringACheckAskedOverIpcIsPrompt) {
    UpdateWorld world;
    // Leaves the request over /ipc as the one check that can start the download.
    world.turn_automatic_off();
    const std::string signature = world.serve_installer("installer.exe");
    world.offer("0.13.15", world.server().installer_url("installer.exe", "stall=1000"), signature);
    std::unique_ptr<testing_support::TestHost> host;
    std::uint16_t port = 0;
    // A port found free can be taken by another process before the host binds it. A host that
    // gives no answer is dropped and another port tried, up to 20 times.
    for (int attempt = 0; attempt < 20 && !host; ++attempt) {
        port = free_port();
        host = world.start_host({"--serve", std::to_string(port)});
        if (host->request(R"({"cmd":"update_status"})").empty())
            host.reset();
    }
    ASSERT_TRUE(host) << "no port to serve on";
    // The call blocks until the check is answered, so it runs on a thread of its own while this
    // one watches the status and closes the host. Only the port is captured, by value.
    auto checking = std::async(std::launch::async, [port] {
        try {
            return ipc_answer(port, kCheck);
        } catch (const std::exception& failure) {
            // The exit may cut the connection before an answer arrives. The exception becomes a
            // value, since either ending is acceptable.
            return nlohmann::json{{"thrown", failure.what()}};
        }
    });
    const auto seen = watch_until([&] { return status_of(*host); }, {"downloading"}, 20s);
    ASSERT_EQ(seen.back()["phase"], "downloading") << seen.back().dump();
    // Only this host's check reaches this world's service.
    const auto asked_by = std::chrono::steady_clock::now() + 20s;
    // The phase can change before the service has logged the request, so the log is polled for up
    // to 20 s rather than read once.
    while (world.server().installer_requests().empty() &&
           std::chrono::steady_clock::now() < asked_by)
        std::this_thread::sleep_for(50ms);
    ASSERT_EQ(world.server().installer_requests().size(), 1u);
    const auto closing = std::chrono::steady_clock::now();
    host->close_input();
    EXPECT_EQ(host->wait(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - closing, 5s);
    // Only the return of the client call is tested, not its answer: the exit must not leave the
    // caller hanging.
    EXPECT_EQ(checking.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(file_names(world.updates()).empty());
}

}  // namespace
