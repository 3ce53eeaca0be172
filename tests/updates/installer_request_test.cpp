// What the updater asks of the transfer of an installer: below 1 KiB/s for a minute it is
// stalled, unless the settings give a shorter time.
#include <gtest/gtest.h>

#include <chrono>

#include "updates/updater.hpp"
#include "updates/verify.hpp"

namespace {

using namespace std::chrono_literals;

const updates::UpdateDescription kOffer{"0.13.15", "https://updates.example.test/installer.exe",
                                        "https", "signature"};

platform::HttpsRequest installer_request(updates::UpdateSettings settings) {
    const auto updater = updates::Updater::build(std::move(settings), 40s);
    EXPECT_TRUE(updater) << updater.error();
    return updater->installer_request(kOffer, {}, nullptr);
}

TEST(InstallerRequest, AStallIsLessThan1KiBPerSecondForAMinute) {
    const platform::HttpsRequest request = installer_request({});
    EXPECT_EQ(request.stall_bytes_per_second, 1024);
    EXPECT_EQ(request.stall_seconds, 60);
    EXPECT_EQ(request.url, kOffer.url);
    EXPECT_EQ(request.max_bytes, updates::max_installer_bytes);
    EXPECT_EQ(request.timeout, std::nullopt);
}

TEST(InstallerRequest, TheSettingsStallTimeIsAskedFor) {
    updates::UpdateSettings settings;
    settings.download_stall = 3s;
    const platform::HttpsRequest request = installer_request(std::move(settings));
    EXPECT_EQ(request.stall_bytes_per_second, 1024);
    EXPECT_EQ(request.stall_seconds, 3);
}

}  // namespace
