// The check in process against the fake update service: the checks that do nothing because
// another update operation runs or updates are not enabled, the "verifying" phase held open, and
// the time a check records.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/system_error.hpp"
#include "support/temp_folder.hpp"
#include "updates/check.hpp"
#include "updates/preferences.hpp"
#include "updates/support_update_fixtures.hpp"

namespace {

using namespace update_fixtures;
using namespace std::chrono_literals;

std::future<::Status> start_check(std::shared_ptr<updates::Runtime> runtime,
                                  std::shared_ptr<platform::AsyncRuntime> async) {
    auto done = std::make_shared<std::promise<::Status>>();
    auto answer = done->get_future();
    // As the command handler does: no task keeps the run time alive, which would end it from one
    // of its own threads.
    std::shared_ptr<platform::AsyncRuntime> unowned(std::shared_ptr<void>(), async.get());
    async->spawn([](std::shared_ptr<updates::Runtime> runtime,
                    std::shared_ptr<platform::AsyncRuntime> async,
                    std::shared_ptr<std::promise<::Status>> done) -> platform::Task<void> {
        done->set_value(co_await updates::check(runtime, async));
    }(std::move(runtime), std::move(unowned), done));
    return answer;
}

bool wait_for(const std::function<bool()>& condition, std::chrono::seconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class UpdateCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        keys = make_keys(folder.path() / "keys");
        certificate = make_certificate(folder.path() / "tls");
        server = std::make_unique<FakeUpdateServer>(certificate, folder.path() / "served");
    }
    // Serves a built installer as /dl/installer.exe and offers it as 0.13.15; its size.
    std::size_t offer_installer(const std::string& query = "") {
        const auto installer = folder.path() / "served" / "installer.exe";
        const auto bytes = make_installer(folder.path() / "build");
        testing_support::write_file(
            installer, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        server->set_manifest(1, manifest("0.13.15", server->installer_url("installer.exe", query),
                                         sign(keys, installer)));
        return bytes.size();
    }
    std::shared_ptr<updates::Runtime> runtime_for(const std::string& identifier) {
        return updates::initialize(
            folder.path() / "data", identifier,
            {{server->endpoint(1), server->endpoint(2)}, keys.pubkey, certificate.cert, "0.13.14"});
    }

    testing_support::TempFolder folder;
    Keys keys;
    Certificate certificate;
    std::unique_ptr<FakeUpdateServer> server;
    std::shared_ptr<platform::AsyncRuntime> async = std::make_shared<platform::AsyncRuntime>(2, 2);
};

TEST_F(UpdateCheck, ASecondCheckDuringADownloadDoesNothingAndTheFirstEndsReady) {
    offer_installer("trickle=1000,300");
    const auto runtime = runtime_for("com.corvanta.assist");
    auto first = start_check(runtime, async);
    ASSERT_TRUE(wait_for([&] { return runtime->status().downloaded > 0; }));

    auto second = start_check(runtime, async);
    ASSERT_EQ(second.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(second.get());
    EXPECT_EQ(runtime->status().phase, "downloading");
    EXPECT_TRUE(runtime->check_running);

    ASSERT_EQ(first.wait_for(20s), std::future_status::ready);
    EXPECT_TRUE(first.get());
    EXPECT_EQ(runtime->status().phase, "ready");
    ASSERT_TRUE(runtime->pending());
    EXPECT_EQ(runtime->pending()->version, "0.13.15");
    EXPECT_FALSE(runtime->check_running);
    EXPECT_EQ(server->installer_requests().size(), 1u);
}

TEST_F(UpdateCheck, NothingRunsWhileAnInstallRunsOrOutsideThePublicBuild) {
    const auto installing = runtime_for("com.corvanta.assist");
    installing->install_running = true;
    EXPECT_TRUE(start_check(installing, async).get());
    EXPECT_EQ(installing->status().phase, "idle");
    EXPECT_FALSE(installing->check_running);

    const auto private_build = runtime_for("com.corvanta.assist.dev");
    EXPECT_EQ(start_check(private_build, async).get().error(),
              "Updates are available in the public Print build.");
    EXPECT_EQ(private_build->status().phase, "idle");
    EXPECT_TRUE(server->requests().empty());
}

// The identity test runs on the blocking pool after the download has completed: held there, the
// status reads "verifying" with the whole download counted, the files stored and nothing pending.
TEST_F(UpdateCheck, WhileTheStoredInstallerIsVerifiedThePhaseIsVerifying) {
    const std::size_t size = offer_installer();
    const auto runtime = runtime_for("com.corvanta.assist");
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    runtime->identify = [&entered, released](std::span<const std::uint8_t> installer,
                                             std::string_view version) {
        entered.set_value();
        released.wait_for(20s);
        return windows_update::validate(installer, version);
    };
    auto check = start_check(runtime, async);
    const bool held = entered.get_future().wait_for(20s) == std::future_status::ready;
    const updates::Status verifying = runtime->status();
    const bool pending_while_held = runtime->pending().has_value();
    release.set_value();
    ASSERT_TRUE(held);
    EXPECT_EQ(verifying.phase, "verifying");
    EXPECT_EQ(verifying.message, "Verifying the signed update. Printing can continue.");
    EXPECT_EQ(verifying.version, "0.13.15");
    EXPECT_EQ(verifying.downloaded, size);
    EXPECT_EQ(verifying.total, size);
    EXPECT_FALSE(pending_while_held);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "data" / "updates" / "pending.exe"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "data" / "updates" / "pending.json"));

    ASSERT_EQ(check.wait_for(20s), std::future_status::ready);
    EXPECT_TRUE(check.get());
    EXPECT_EQ(runtime->status().phase, "ready");
    EXPECT_TRUE(runtime->pending());
}

TEST_F(UpdateCheck, TheCheckTimeIsMillisecondsSince1970AndZeroForAClockBeforeIt) {
    using Clock = std::chrono::system_clock;
    struct Row {
        std::string name;
        Clock::time_point now;
        std::uint64_t last_checked;
    };
    const std::vector<Row> rows{
        {"before 1970", Clock::time_point(-std::chrono::hours(24 * 365)), 0},
        {"a millisecond before 1970", Clock::time_point(-1ms), 0},
        {"1970 itself", Clock::time_point(), 0},
        {"a later time", Clock::time_point(1'767'139'200'123ms), 1'767'139'200'123},
    };
    server->set_manifest(1, manifest("0.13.14", server->installer_url("installer.exe"), "sig"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto runtime = runtime_for("com.corvanta.assist");
        runtime->wall_clock = [now = row.now] { return now; };
        EXPECT_TRUE(start_check(runtime, async).get());
        EXPECT_EQ(runtime->status().phase, "current");
        EXPECT_EQ(runtime->status().last_checked, row.last_checked);
    }
}

// The facility is not built on an endpoint that is not https or certificates it cannot read: the
// check fails with that text before anything is asked.
TEST_F(UpdateCheck, ANonHttpsEndpointOrUnreadableCertificatesFailBeforeAnyRequest) {
    const std::string plain = "http://127.0.0.1:" + std::to_string(server->port(1)) + "/m.json";
    struct Row {
        std::string name;
        updates::UpdateSettings settings;
        std::string error;
    };
    const std::vector<Row> rows{
        {"http endpoint second",
         {{server->endpoint(1), plain}, keys.pubkey, certificate.cert, "0.13.14"},
         "The update endpoint must use HTTPS: " + plain},
        {"not an address",
         {{"not a url"}, keys.pubkey, certificate.cert, "0.13.14"},
         "The update endpoint must use HTTPS: not a url"},
        {"certificates missing",
         {{server->endpoint(1)}, keys.pubkey, folder.path() / "missing.pem", "0.13.14"},
         "Could not read the update certificates: " + platform::system_error_text(ENOENT)},
        {"certificates a folder",
         {{server->endpoint(1)}, keys.pubkey, folder.path(), "0.13.14"},
         "Could not read the update certificates: " + platform::system_error_text(EISDIR)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto runtime =
            updates::initialize(folder.path() / "data", "com.corvanta.assist", row.settings);
        const ::Status checked = start_check(runtime, async).get();
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.error(), row.error);
        EXPECT_EQ(runtime->status().phase, "error");
        EXPECT_EQ(runtime->status().message, row.error);
        EXPECT_FALSE(runtime->status().last_checked);
    }
    EXPECT_TRUE(server->requests().empty());
}

}  // namespace
