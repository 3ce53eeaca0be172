// The update check of the test host against the fake update service: the main road with its
// phases and files, chunked and slow downloads.
#include <gtest/gtest.h>

#include <thread>

#include "support/file_content.hpp"
#include "updates/support_update_host.hpp"

namespace {

using namespace update_fixtures;
using namespace std::chrono_literals;
using testing_support::read_file;

std::vector<std::string> phases_of(const std::vector<nlohmann::json>& seen) {
    std::vector<std::string> phases;
    for (const auto& status : seen)
        if (phases.empty() || phases.back() != status["phase"])
            phases.push_back(status["phase"]);
    return phases;
}

TEST(UpdateCheckHost, StartUpCheckDownloadsVerifiesAndLeavesTheUpdateReady) {
    UpdateWorld world;
    const std::string signature = world.serve_installer("installer.exe");
    const std::vector<std::uint8_t> installer = world.served("installer.exe");
    const std::string url = world.server().installer_url("installer.exe", "trickle=512,150");
    world.offer("0.13.15", url, signature);
    testing_support::write_file(world.root() / "served" / "manifest-1.delay", "1");
    const std::uint16_t port = free_port();
    auto host = world.start_host({"--serve", std::to_string(port)});
    const auto seen = watch_until([&] { return ipc_ok(port, R"({"cmd":"update_status"})"); },
                                  {"ready", "error"}, 30s);

    // What answered on the port is this host: it reports the same status, check time included.
    EXPECT_EQ(ipc_ok(port, R"({"cmd":"update_status"})"), status_of(*host));
    // Verifying the downloaded bytes is quick: a poll may catch it, in its place or not at all.
    const std::vector<std::string> phases = phases_of(seen);
    const std::vector<std::string> unseen_verifying{"checking", "downloading", "ready"};
    const std::vector<std::string> seen_verifying{"checking", "downloading", "verifying", "ready"};
    EXPECT_TRUE(phases == unseen_verifying || phases == seen_verifying)
        << testing::PrintToString(phases);
    std::vector<std::uint64_t> counts;
    for (const auto& status : seen) {
        if (status["phase"] != "downloading" || status["downloaded"] == 0)
            continue;
        EXPECT_EQ(status["total"], installer.size());
        EXPECT_EQ(status["version"], "0.13.15");
        counts.push_back(status["downloaded"]);
    }
    ASSERT_GE(counts.size(), 2u);
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    EXPECT_LT(counts.front(), counts.back());
    const nlohmann::json& ready = seen.back();
    EXPECT_EQ(ready["message"],
              "Update downloaded. It will install when you close Print after stopping "
              "monitoring, or choose Restart & update.");
    EXPECT_EQ(ready["downloaded"], installer.size());
    EXPECT_TRUE(ready["lastChecked"].is_number_unsigned());
    EXPECT_TRUE(ready["automatic"]);

    EXPECT_EQ(testing_support::read_bytes(world.updates() / "pending.exe"), installer);
    EXPECT_EQ(read_file(world.updates() / "pending.json"),
              R"({"version":"0.13.15","signature":")" + signature + R"(","url":")" + url + R"("})");
    EXPECT_FALSE(std::filesystem::exists(world.data() / "update-preferences.json"));
    const auto downloads = world.server().installer_requests();
    ASSERT_EQ(downloads.size(), 1u);
    const auto request = nlohmann::json::parse(downloads.front());
    EXPECT_EQ(request["headers"]["accept"], "application/octet-stream");
    EXPECT_EQ(request["method"], "GET");
}

// Without a length the total stays unknown while the count grows; a download slower than the
// manifests' 40 seconds still ends ready.
TEST(UpdateCheckHost, ChunkedAndSlowDownloadsEndReady) {
    struct Row {
        std::string query;
        std::chrono::seconds limit;
    };
    for (const Row& row : {Row{"chunked=1&trickle=700,200", 30s}, Row{"trickle=110,1000", 90s}}) {
        SCOPED_TRACE(row.query);
        UpdateWorld world;
        const std::string signature = world.serve_installer("installer.exe");
        const auto size = world.served("installer.exe").size();
        world.offer("0.13.15", world.server().installer_url("installer.exe", row.query), signature);
        auto host = world.start_host();
        const auto started = std::chrono::steady_clock::now();
        const auto seen =
            watch_until([&] { return status_of(*host); }, {"ready", "error"}, row.limit);
        EXPECT_EQ(seen.back()["phase"], "ready") << seen.back().dump();
        EXPECT_EQ(seen.back()["downloaded"], size);
        const bool chunked = row.query.starts_with("chunked");
        for (const auto& status : seen) {
            if (status["phase"] == "downloading" && status["downloaded"] != 0) {
                EXPECT_EQ(status["total"].is_null(), chunked) << status.dump();
            }
        }
        if (!chunked) {
            EXPECT_GT(std::chrono::steady_clock::now() - started, 40s);
        }
    }
}

}  // namespace
