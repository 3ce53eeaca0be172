// The watch lease: one holder per folder, in this process or another, and the lock file untouched.
#include "live_events/lease.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/file_content.hpp"
#include "support/temp_folder.hpp"

namespace {

using testing_support::TempFolder;

const std::string kHeldText = "Event watching is active in another app window or process.";

TEST(WatchLease, OneHolderAtATimeAndFreeAgainOnceDropped) {
    TempFolder folder;
    {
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
    const auto one = live_events::lease(printing.path());
    const auto other = live_events::lease(dry_run.path());
    EXPECT_TRUE(one.ok());
    EXPECT_TRUE(other.ok());
}

TEST(WatchLease, AHolderInAnotherProcessRefusesAndTheContentStays) {
    TempFolder folder;
    const auto lock_path = folder / "live-events.lock";
    testing_support::write_file(lock_path, "left by someone");
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int descriptor = ::open(lock_path.c_str(), O_RDWR);
        const bool locked = descriptor >= 0 && ::flock(descriptor, LOCK_EX) == 0;
        char byte = locked ? 'y' : 'n';
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(release[0], &byte, 1);
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    const auto refused = live_events::lease(folder.path());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), kHeldText);
    ASSERT_EQ(::write(release[1], &byte, 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    for (int descriptor : {ready[0], ready[1], release[0], release[1]})
        ::close(descriptor);

    EXPECT_TRUE(live_events::lease(folder.path()).ok());
    EXPECT_EQ(testing_support::read_file(lock_path), "left by someone");
}

TEST(WatchLease, AMissingFolderAnswersItsSystemText) {
    TempFolder folder;
    const auto refused = live_events::lease(folder / "missing");
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error(), kHeldText);
    EXPECT_NE(refused.error().find("os error"), std::string::npos) << refused.error();
}

}  // namespace
