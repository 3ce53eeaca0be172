// The folder guard and the run lease on real folders.
#include "automation/folder_guard.hpp"

#include <gtest/gtest.h>

#include <string>

#include "automation/run_lease.hpp"
#include "scratch.hpp"

namespace {

using automation_test::Scratch;

// Two safeguards are exercised on real directories. A FolderGuard is captured from a configuration
// and validated again after the folders have been renamed, recreated, linked or removed, so it
// must remember which directory it saw and not only its path. The run lease is taken on a folder
// twice, to see that one holder shuts out the next and that letting go frees it. Errors are
// compared as whole texts, since the reason matters as much as the refusal.
const std::string kMoved =
    "An automation folder was moved, replaced, or became a link. Stop and select the intended "
    "folders again.";

class Guard : public ::testing::Test {
  protected:
    automation::AutomationConfig config() const {
        return {.preset_id = "p1",
                .preset_ids = {},
                .incoming_folder = incoming,
                .sent_folder = sent,
                .include_existing = false};
    }
    Scratch scratch;
    std::string incoming = scratch.folder("in");
    std::string sent = scratch.folder("sent");
};

TEST_F(Guard, CapturesBothFoldersAndRefusesALinkOrAMovedPath) {
    Result<automation::FolderGuard> guard = automation::FolderGuard::capture(config());
    ASSERT_TRUE(guard) << guard.error();
    EXPECT_TRUE(guard->validate());
    // Index 1 is the sent folder: the guard keeps the two in a fixed order, incoming first.
    EXPECT_EQ(guard->folders().at(1).path, sent);

    // The link leads to the very folder that was accepted a moment ago, so the refusal is due to
    // the link itself. The two calls word it differently: capture speaks of the configured path,
    // folder_identity of the kind of object found.
    std::filesystem::create_directory_symlink(sent, scratch / "sent-link");
    automation::AutomationConfig linked = config();
    linked.sent_folder = (scratch / "sent-link").string();
    EXPECT_EQ(automation::FolderGuard::capture(linked).error(),
              "An automation folder moved or became a link.");
    EXPECT_EQ(automation::folder_identity(linked.sent_folder).error(),
              "Automation folders cannot be links or placeholders.");
}

TEST_F(Guard, AFolderRenamedAndRecreatedReplacedByALinkOrRemovedFailsValidation) {
    const automation::FolderGuard guard = automation::FolderGuard::capture(config()).value();
    std::filesystem::rename(incoming, scratch / "in-old");
    // The path exists again and is an ordinary folder, yet it is a different directory from the
    // captured one.
    std::filesystem::create_directory(incoming);
    EXPECT_EQ(guard.validate().error(), kMoved);

    std::filesystem::remove(incoming);
    std::filesystem::rename(scratch / "in-old", incoming);
    // With the original directory back in place the same guard passes again, so a failed
    // validation is not remembered.
    ASSERT_TRUE(guard.validate());
    std::filesystem::rename(sent, scratch / "sent-old");
    std::filesystem::create_directory_symlink(scratch / "sent-old", sent);
    EXPECT_EQ(guard.validate().error(), "Automation folders cannot be links or placeholders.");

    // Removing a symbolic link deletes the link and not the folder behind it, so now nothing
    // exists at the path.
    std::filesystem::remove(sent);
    EXPECT_EQ(guard.validate().error(),
              "An automation folder is unavailable: No such file or directory (os error 2)");
}

TEST(RunLease, OnlyALockHeldElsewhereIsAlreadyRunning) {
    Scratch scratch;
    {
        // The lease lives as long as this object; the inner block exists to end it at a known
        // point.
        Result<platform::FileInstanceLock> first = automation::acquire_lease(scratch.path());
        ASSERT_TRUE(first) << first.error();
        // Asking again from the same process is refused as well, so the test needs no second
        // process.
        EXPECT_EQ(automation::acquire_lease(scratch.path()).error(),
                  "Automated printing is already running in another app instance.");
    }
    EXPECT_TRUE(automation::acquire_lease(scratch.path()));
    // The lock file stays after release. Its presence alone therefore does not mean that a run is
    // active; only the held lock does.
    EXPECT_TRUE(std::filesystem::is_regular_file(scratch / "automation.lock"));
    // A lock file that cannot be opened must report its own cause and not claim that another
    // instance is running.
    EXPECT_EQ(automation::acquire_lease(scratch / "missing").error(),
              "No such file or directory (os error 2)");
}

}  // namespace
