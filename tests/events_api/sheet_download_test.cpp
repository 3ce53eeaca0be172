// Sheet downloads against a file host inside a network namespace of the test's own, whose only
// interface is lo (support/file_host_rig.hpp): nothing can leave it.
#include <unistd.h>

#include <memory>

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <nlohmann/json.hpp>

#include "events_api/safe_download.hpp"
#include "platform/async_runtime.hpp"
#include "support/file_host_rig.hpp"

namespace {

using testing_support::file_host_proxy_address;
using testing_support::FileHostRig;

// The rig is made once, and only for root, since the namespace needs it. For other users the
// pointer stays null and SetUp skips every test before anything uses it.
class SheetDownload : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (geteuid() == 0)
            rig_ = new FileHostRig();
    }
    static void TearDownTestSuite() {
        delete rig_;
        rig_ = nullptr;
    }
    void SetUp() override {
        // The skip returns from SetUp at once, so the lines below never see a null rig, and gtest
        // does not run the test body.
        if (rig_ == nullptr)
            GTEST_SKIP() << "a network namespace needs root";
        // A rig that could not be set up fails each test here with its own reason, and not later
        // with a misleading download error.
        ASSERT_EQ(rig_->failure(), "");
        rig_->clear_log();
    }

    // Takes the same two steps in order: the address check, then the download of the checked form.
    // An error from either comes back the same way, so a test tells them apart by the text alone.
    Result<std::string> fetch(const std::string& address) {
        auto url = events_api::safe_download_url(address);
        if (!url)
            return (url.error());
        platform::AsyncRuntime runtime;
        auto wrapped = [](platform::Task<Result<std::string>> inner)
            -> platform::Task<std::optional<Result<std::string>>> {
            co_return co_await std::move(inner);
        };
        // The runtime, the checked address and the rig all outlive the download, because get()
        // blocks until it has finished.
        return *boost::asio::co_spawn(runtime.executor(),
                                      wrapped(events_api::download(runtime, *url, rig_->ca_file())),
                                      boost::asio::use_future)
                    .get();
    }

    // One entry for each request in the log, repeats included, so a size of 1 also rules out a
    // second attempt.
    std::vector<std::string> addresses_reached() const {
        std::vector<std::string> reached;
        for (const auto& entry : rig_->requests())
            reached.push_back(entry.at("address").get<std::string>());
        return reached;
    }

    static FileHostRig* rig_;
};

FileHostRig* SheetDownload::rig_ = nullptr;

const std::string not_public = "Sheet download host must resolve to a public address.";
const std::string link_refused = "Sheet link unavailable or expired. It will be refreshed.";

TEST_F(SheetDownload, OnlyPublicResolvedAddressesAreContacted) {
    // The names are resolved inside the namespace, and the verdict falls on the addresses they
    // give, since every name here passes the address check. A name that does not resolve has its
    // own message, distinct from one that resolves to a refused address.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"files.example.test", std::nullopt},
        {"files.example.test.", std::nullopt},
        {"below172.example.test", std::nullopt},
        {"above172.example.test", std::nullopt},
        {"v6.example.test", std::nullopt},
        {"private.example.test", not_public},
        {"first172.example.test", not_public},
        {"last172.example.test", not_public},
        {"shared.example.test", not_public},
        {"loop.example.test", not_public},
        {"mapped.example.test", not_public},
        {"nat64.example.test", not_public},
        {"ula.example.test", not_public},
        {"unknown.example.test", "Cannot resolve sheet download host."},
    };
    for (const auto& [host, error] : cases) {
        // SetUp clears the log once per test, but the counts below are per host.
        rig_->clear_log();
        auto bytes = fetch("https://" + host + "/sheet.pdf");
        if (error) {
            ASSERT_FALSE(bytes) << host;
            EXPECT_EQ(bytes.error(), *error) << host;
            // The error alone would not show when the refusal came. An empty log shows that the
            // host was never asked.
            EXPECT_TRUE(addresses_reached().empty()) << host;
        } else {
            ASSERT_TRUE(bytes) << host << ": " << bytes.error();
            EXPECT_EQ(*bytes, "%PDF-1.4\n%sheet\n") << host;
            EXPECT_EQ(addresses_reached().size(), 1u) << host;
        }
    }
}

// One private address among the answers does not refuse the host. It is left out, and the single
// request goes to the public one.
TEST_F(SheetDownload, AHostWithAPrivateAndAPublicAddressIsFetchedFromThePublicOneOnly) {
    auto bytes = fetch("https://mixed.example.test/sheet.pdf");
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(addresses_reached(), std::vector<std::string>{"198.51.100.10"});
}

TEST_F(SheetDownload, NoCredentialsAreSentAndProxyVariablesAreIgnored) {
    // Both spellings are set because programs differ in which one they read. If one were honoured,
    // the request would not arrive at the file host's address as the test expects.
    setenv("https_proxy", ("http://" + file_host_proxy_address + ":3128").c_str(), 1);
    setenv("HTTPS_PROXY", ("http://" + file_host_proxy_address + ":3128").c_str(), 1);
    setenv("all_proxy", ("http://" + file_host_proxy_address + ":3128").c_str(), 1);
    auto bytes = fetch("https://files.example.test/sheet.pdf");
    // Cleared before the first assertion: a fatal one returns from the test and would leave the
    // variables set for the tests that follow.
    unsetenv("https_proxy");
    unsetenv("HTTPS_PROXY");
    unsetenv("all_proxy");
    ASSERT_TRUE(bytes) << bytes.error();
    const auto requests = rig_->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].at("address"), "198.51.100.10");
    EXPECT_EQ(requests[0].at("path"), "/sheet.pdf");
    EXPECT_TRUE(requests[0].at("authorization").is_null());
}

TEST_F(SheetDownload, ARedirectIsNotFollowed) {
    // The target is carried in the path itself. Its host has a private address, so the single
    // logged request also shows that it was not contacted.
    auto bytes =
        fetch("https://files.example.test/redirect/https://private.example.test/sheet.pdf");
    ASSERT_FALSE(bytes);
    // A redirect gets the same message as the missing file in the size test below.
    EXPECT_EQ(bytes.error(), link_refused);
    EXPECT_EQ(addresses_reached(), std::vector<std::string>{"198.51.100.10"});
}

TEST_F(SheetDownload, TheBodyIsCappedAt40MiB) {
    const std::string too_large = "Sheet is empty or exceeds the 40 MiB limit.";
    // 41943040 is 40 * 1024 * 1024 and is still accepted; one byte more is not. A size known from
    // the declared length gives the short message, whereas the streamed body that runs over shares
    // its message with the empty one.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"/size/41943040", std::nullopt},
        {"/size/1", std::nullopt},
        {"/size/41943041", "Sheet exceeds the 40 MiB limit."},
        {"/stream/41943040", std::nullopt},
        {"/stream/41943041", too_large},
        {"/empty", too_large},
        {"/declared/41943041", "Sheet exceeds the 40 MiB limit."},
        {"/missing", link_refused},
    };
    for (const auto& [path, error] : cases) {
        const auto started = std::chrono::steady_clock::now();
        auto bytes = fetch("https://files.example.test" + path);
        if (error) {
            ASSERT_FALSE(bytes) << path << " gave " << bytes->size() << " bytes";
            EXPECT_EQ(bytes.error(), *error) << path;
        } else {
            ASSERT_TRUE(bytes) << path << ": " << bytes.error();
            // The last part of each accepted path is the number of bytes asked for, so
            // "/stream/41943040" must yield a body of exactly 41943040 bytes.
            EXPECT_EQ(std::to_string(bytes->size()), path.substr(path.rfind('/') + 1));
        }
        // The declared length ends the download before the host sends its body.
        if (path.starts_with("/declared/")) {
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
        }
    }
}

}  // namespace
