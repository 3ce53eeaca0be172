// The watch lease: one holder per folder, in this process or another, and the lock file untouched.
#include "live_events/lease.hpp"

#include <gtest/gtest.h>

#include "support/file_content.hpp"
#include "support/flock_holder.hpp"
#include "support/temp_folder.hpp"

namespace {

using testing_support::TempFolder;

// The same text is expected whether the holder is in this process or another, so a caller cannot
// tell the two apart.
const std::string kHeldText = "Event watching is active in another app window or process.";

TEST(WatchLease, OneHolderAtATimeAndFreeAgainOnceDropped) {
    TempFolder folder;
    {
        // The lease lasts as long as this object. The inner block ends its life, and the attempt
        // after the block succeeds without any explicit release.
        auto held = live_events::lease(folder.path());
        ASSERT_TRUE(held.ok()) << held.error();
        const auto second = live_events::lease(folder.path());
        ASSERT_FALSE(second.ok());
        EXPECT_EQ(second.error(), kHeldText);
    }
    EXPECT_TRUE(live_events::lease(folder.path()).ok());
}

TEST(WatchLease, EachFolderHasItsOwnLease) {
    TempFolder printing;
    TempFolder dry_run;
    // Both results stay alive together, so the second one succeeds beside a lease that is still
    // held.
    const auto one = live_events::lease(printing.path());
    const auto other = live_events::lease(dry_run.path());
    EXPECT_TRUE(one.ok());
    EXPECT_TRUE(other.ok());
}

TEST(WatchLease, AHolderInAnotherProcessRefusesAndTheContentStays) {
    TempFolder folder;
    const auto lock_path = folder / "live-events.lock";
    testing_support::write_file(lock_path, "left by someone");
    testing_support::FlockHolder holder(lock_path);
    // Without this check a holder that failed to get the lock would make the refusal below look
    // like a fault of the lease.
    ASSERT_TRUE(holder.held());
    const auto refused = live_events::lease(folder.path());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), kHeldText);
    holder.release();

    // Taken after the other holder let go. The file's text is read afterwards, so both the refused
    // and the granted lease must leave it unchanged.
    EXPECT_TRUE(live_events::lease(folder.path()).ok());
    EXPECT_EQ(testing_support::read_file(lock_path), "left by someone");
}

TEST(WatchLease, AMissingFolderAnswersItsSystemText) {
    TempFolder folder;
    const auto refused = live_events::lease(folder / "missing");
    ASSERT_FALSE(refused.ok());
    // A system failure must not be reported as a lease held elsewhere, which would send the user
    // looking for another window.
    EXPECT_NE(refused.error(), kHeldText);
    EXPECT_NE(refused.error().find("os error"), std::string::npos) << refused.error();
}

}  // namespace
