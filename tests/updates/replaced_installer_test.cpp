// A genuinely signed older installer announced as the newer version, with a file of the right
// identity renamed over "pending.exe" once the install has opened it: the identity is read from
// the bytes that verified, so the install refuses and hands nothing over.
#include <gtest/gtest.h>

#include <sys/inotify.h>

#include <future>

#include "support/file_content.hpp"
#include "support/temp_folder.hpp"
#include "updates/install.hpp"
#include "updates/support_file_swap.hpp"
#include "updates/support_update_fixtures.hpp"

namespace {

using namespace update_fixtures;

// Compared with both the returned error and the status message, so the two have to carry the same
// text.
constexpr const char* kVersionMismatch = "The installer version does not match its announcement.";
// Large enough that reading and verifying it outlasts the swap by far.
constexpr std::size_t kPadding = 64u << 20;

// Reports no automation, no live events and an empty assistant status, so the install finds no
// running job here and the version is left as the reason to refuse.
struct NoSources final : updates::JobSources {
    bool automation_running() const override { return false; }
    bool live_events_running() const override { return false; }
    Result<json::Tree> assistant_status() const override { return json::Tree::object(); }
};

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    testing_support::write_file(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

TEST(UpdateReplacedInstaller, TheInstallTestsTheBytesItReadNotTheFileRenamedOverThem) {
    testing_support::TempFolder folder;
    const Keys keys = make_keys(folder.path() / "keys");
    const auto updates = folder.path() / "data" / "updates";
    std::filesystem::create_directories(updates);
    std::vector<std::uint8_t> older =
        make_installer(folder.path() / "older", Identity{.version = "0.13.13"});
    // Zeros are appended behind a complete installer. The signature below is made from the padded
    // file, so the padding is covered by it and the file verifies.
    older.resize(older.size() + kPadding, 0);
    write_bytes(updates / "pending.exe", older);
    const std::string signature = sign(keys, updates / "pending.exe");
    // Kept outside the watched folder but under the same temporary folder, because a rename cannot
    // cross file systems.
    write_bytes(folder.path() / "right.exe", make_installer(folder.path() / "right"));

    updates::Status ready;
    ready.enabled = true;
    ready.phase = "ready";
    updates::UpdateSettings settings;
    settings.pubkey = keys.pubkey;
    updates::Runtime runtime(folder.path() / "data", settings, ready);
    // The state a finished check would leave is set by hand: 0.13.15 is announced while the signed
    // bytes say 0.13.13.
    runtime.set_pending(updates::UpdateDescription{"0.13.15", "https://h/x", "https", signature});
    const NoSources sources;
    platform::AsyncLock lock;
    int started = 0;
    // Counts the calls and reports success, so a wrongly started installer would show both in the
    // count and in the result.
    const updates::InstallerStarter start = [&](std::string_view, bool) -> ::Status {
        ++started;
        return {};
    };
    const updates::Installing installing{runtime, sources, lock, start};

    // Watching has to begin after pending.exe is written and signed, since opening the file for
    // those steps would set off the swap too early.
    SwapOnEvent swap(updates, "pending.exe", IN_OPEN, folder.path() / "right.exe");
    platform::AsyncRuntime async(1, 1);
    std::promise<::Status> answered;
    // The lambda captures nothing and takes all it needs as parameters: those live in the
    // coroutine frame, while captures would be gone with the temporary lambda at the first
    // suspension.
    async.spawn([](updates::Installing installing, platform::AsyncRuntime& async,
                   std::promise<::Status>& answered) -> platform::Task<void> {
        answered.set_value(co_await updates::update_install(installing, async));
    }(installing, async, answered));
    const ::Status installed = answered.get_future().get();

    // Without a completed swap the refusal would say nothing about which bytes were read.
    EXPECT_TRUE(swap.swapped());
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), kVersionMismatch);
    EXPECT_EQ(started, 0);
    EXPECT_EQ(runtime.status().phase, "error");
    EXPECT_EQ(runtime.status().message, kVersionMismatch);
    EXPECT_TRUE(runtime.pending());
}

}  // namespace
