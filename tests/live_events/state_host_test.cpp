// live_events_state and live_events_stop through the test host, signed in to the fake service.
#include <gtest/gtest.h>

#include "live_events/journal.hpp"
#include "support/flock_holder.hpp"
#include "support/folder_files.hpp"
#include "support/signed_in_host.hpp"

namespace {

using testing_support::AccountRig;

// The host is not started in a SetUp, because one test needs it signed out while the others call
// sign_in() first.
class StateHost : public ::testing::Test {
  protected:
    void sign_in() { host = testing_support::start_signed_in_host(rig); }
    std::filesystem::path folder(const char* name) const {
        return rig.data() / "server-events" / "account-7" / name;
    }

    AccountRig rig;
    std::unique_ptr<testing_support::AccountHost> host;
};

TEST_F(StateHost, SignedOutTheEmulatorAndTheStopAnswerAtOnce) {
    host = rig.start_host();
    EXPECT_EQ(host->call("live_events_state"),
              (nlohmann::json{{"error", "Sign in to CORVANTA to view event activity."}}));
    // The source is refused with its own text even without a session, so that check comes before
    // the one for the sign-in.
    EXPECT_EQ(
        host->call("live_events_state", {{"source", "emulator"}}),
        (nlohmann::json{{"error", "Development event sources are unavailable in public Print."}}));
    // Stopping when nothing runs is a success, and none of these answers may create the account's
    // folder.
    EXPECT_EQ(host->call("live_events_stop"), (nlohmann::json{{"ok", nullptr}}));
    EXPECT_FALSE(std::filesystem::exists(rig.data() / "server-events"));
}

TEST_F(StateHost, AbsentSimulateReadsTheDryRunJournalAndRepairsReachTheDisk) {
    sign_in();
    const nlohmann::json dry = host->call("live_events_state");
    ASSERT_TRUE(dry.contains("ok")) << dry.dump();
    EXPECT_EQ(dry["ok"]["simulate"], true);
    EXPECT_EQ(dry["ok"]["source"], "corvanta");
    EXPECT_TRUE(std::filesystem::exists(folder("dry-run") / "live-events.json"));
    // A state request creates the folder of the mode it asks about and leaves the other alone.
    EXPECT_FALSE(std::filesystem::exists(folder("printing")));

    live_events::Journal journal;
    journal.items.emplace_back();
    live_events::Item& item = journal.items.back();
    item.event_id = "ev-1";
    item.sheet = {"1", "a.pdf", std::string(64, 'a'), 1, 1, std::nullopt, false};
    item.key = live_events::key("ev-1", "1");
    // An item on disk as "submitting" belongs to a process that ended in the middle of a print.
    // The journal is saved without any attempt for it.
    item.status = "submitting";
    ASSERT_TRUE(journal.save(folder("printing")).ok());
    const nlohmann::json real = host->call("live_events_state", {{"simulate", false}});
    ASSERT_TRUE(real.contains("ok")) << real.dump();
    EXPECT_EQ(real["ok"]["items"][0]["status"], "uncertain");
    // The repair adds the attempt the item lacked, with an id made from the item's key.
    EXPECT_EQ(real["ok"]["attempts"][0]["id"], "legacy-" + item.key);
    // Taken after the first answer and compared after the second: a repaired journal needs no
    // further repair, so neither the view nor any file may change.
    const auto repaired = testing_support::files_below(folder("printing"));
    EXPECT_NE(repaired.at("live-events.json").find("uncertain"), std::string::npos);
    EXPECT_EQ(host->call("live_events_state", {{"simulate", false}}), real);
    EXPECT_EQ(testing_support::files_below(folder("printing")), repaired);
}

TEST_F(StateHost, AHeldLeaseRefusesRealWatchingOnlyUntilItsHolderExits) {
    sign_in();
    const auto lock_path = folder("printing") / "live-events.lock";
    // The text is a marker: neither the refused request nor the one that later gets the lease may
    // truncate or rewrite the lock file.
    testing_support::write_file(lock_path, "held elsewhere");
    testing_support::FlockHolder holder(lock_path);
    ASSERT_TRUE(holder.held());
    EXPECT_EQ(
        host->call("live_events_state", {{"simulate", false}}),
        (nlohmann::json{{"error", "Event watching is active in another app window or process."}}));
    // The dry run has a lease of its own, so it answers while the real one is held.
    EXPECT_TRUE(host->call("live_events_state", {{"simulate", true}}).contains("ok"));
    EXPECT_EQ(testing_support::read_file(lock_path), "held elsewhere");
    holder.release();
    EXPECT_TRUE(host->call("live_events_state", {{"simulate", false}}).contains("ok"));
    EXPECT_EQ(testing_support::read_file(lock_path), "held elsewhere");
}

}  // namespace
