// A genuinely signed older installer announced as the newer version (the manifest is not signed),
// while another process of the same user renames a file of the right identity over "pending.exe":
// once after the check has stored the verified bytes, once after the install has opened them.
// The identity is read from the verified bytes, so the update never gets ready and nothing is
// handed to the installer runner.
#include <gtest/gtest.h>

#include <sys/inotify.h>

#include <thread>

#include "support/file_content.hpp"
#include "updates/support_file_swap.hpp"
#include "updates/support_update_host.hpp"

namespace {

using namespace update_fixtures;
using namespace std::chrono_literals;

constexpr const char* kVersionMismatch = "The installer version does not match its announcement.";

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    testing_support::write_file(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

TEST(UpdateReplacedInstallerHost, AnOlderInstallerAnnouncedAsNewerNeverGetsReadyOrStarted) {
    UpdateWorld world;
    const auto record = world.root() / "record.txt";
    const auto temporary = world.root() / "tmp";
    const auto right = world.root() / "right.exe";
    std::filesystem::create_directories(temporary);
    std::filesystem::create_directories(world.updates());
    const std::string older_signature =
        world.serve_installer("older.exe", Identity{.version = "0.13.13"});
    world.offer("0.13.15", world.server().installer_url("older.exe"), older_signature);
    world.turn_automatic_off();
    const std::vector<std::uint8_t> right_identity = make_installer(world.root() / "right");
    const std::string runner =
        std::string(std::getenv("CORVANTA_SOURCE_DIR")) + "/tests/updates/record-installer.sh";
    auto host = world.start_host(
        {"--installer-runner", runner},
        {{"CORVANTA_INSTALL_RECORD", record.string()}, {"TMPDIR", temporary.string()}});

    write_bytes(right, right_identity);
    {
        SwapOnEvent swap(world.updates(), "pending.exe", IN_MOVED_TO, right);
        EXPECT_EQ(answer(*host, R"({"cmd":"update_check"})"),
                  nlohmann::json({{"error", kVersionMismatch}}));
        EXPECT_TRUE(swap.swapped());
    }
    nlohmann::json status = status_of(*host);
    EXPECT_EQ(status["phase"], "error");
    EXPECT_EQ(status["message"], kVersionMismatch);

    // The verified older bytes back in place, and the right identity renamed over them once the
    // install has opened them.
    write_bytes(world.root() / "older.exe", world.served("older.exe"));
    std::filesystem::rename(world.root() / "older.exe", world.updates() / "pending.exe");
    write_bytes(right, right_identity);
    {
        SwapOnEvent swap(world.updates(), "pending.exe", IN_OPEN, right);
        EXPECT_EQ(answer(*host, R"({"cmd":"update_install"})"),
                  nlohmann::json({{"error", "Check for updates before installing again."}}));
    }
    status = status_of(*host);
    EXPECT_NE(status["phase"], "ready");
    host->close_input();
    EXPECT_EQ(host->wait(), 0);
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(std::filesystem::exists(record));
    EXPECT_TRUE(file_names(temporary).empty());
}

}  // namespace
