// live_events_start through the test host against the test printers and the fake service: every
// refusal with its text and nothing left running, the starts that are accepted, a held lease, a
// second start, and live_events_stop ending a real run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "live_events/journal.hpp"
#include "platform/crypto_sha256.hpp"
#include "rig/test_printers.hpp"
#include "support/account_rig.hpp"
#include "support/file_content.hpp"
#include "support/flock_holder.hpp"
#include "support/preset_json.hpp"
#include "support/signed_in_host.hpp"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using testing_support::AccountRig;
using testing_support::preset_json;

// With no sheet listed, a run that starts against this page has nothing to print.
const std::string kEmptyPage = R"({"page":1,"totalPages":0,"data":[]})";

// Every test gets its own rig and host process, sends commands as the app would and compares the
// JSON answer, which is {"ok": ...} or {"error": text}.
class StartHost : public ::testing::Test {
  protected:
    // The service's answers and the session are in place before the host starts. The presets are
    // written afterwards, so the tests also depend on the host reading state.json later than its
    // launch.
    void SetUp() override {
        test_printers::rig();
        testing_support::keep_signed_in(rig);
        rig.server().default_reply("/api/v1/events", {200, kEmptyPage});
        for (const std::string event : {"ev-1", "ev-2"})
            rig.server().default_reply("/api/v1/events/" + event + "/prints", {200, kEmptyPage});
        host = rig.start_host();
        // "photo" and "same-device" are two queues of one device and "twin" is another device.
        // "office" differs in paper size and "unsaved" has no saved printer settings, so each
        // group rule has a preset that breaks it.
        testing_support::write_file(
            rig.data() / "state.json",
            testing_support::state_file_json(Json::array(
                {preset_json("photo", test_printers::photo),
                 preset_json("twin", test_printers::twin),
                 preset_json("same-device", test_printers::rejecting),
                 preset_json("office", test_printers::office, {.width_mm = 210, .height_mm = 297}),
                 preset_json("unsaved", test_printers::photo, {.saved = false})})));
    }

    // Real and dry runs keep separate folders below the account's own, here account 7, so their
    // journals and leases do not meet.
    fs::path folder(bool simulate) const {
        return rig.data() / "server-events" / "account-7" / (simulate ? "dry-run" : "printing");
    }

    // Sends a complete request in which `extra` replaces or adds top-level keys. A test that
    // passes "presetIds" therefore still sends presetId "photo" beside it, and the list has to
    // win.
    Json start(Json extra) {
        Json arguments = {{"eventId", "ev-1"},
                          {"presetId", "photo"},
                          {"simulate", false},
                          {"includeExisting", true}};
        arguments.update(extra);
        return host->call("live_events_start", arguments);
    }

    Json state(bool simulate) { return host->call("live_events_state", {{"simulate", simulate}}); }

    // Stops the run and waits until the view says it ended.
    void stop_and_wait(bool simulate) {
        // The answer to the stop does not say that the run has ended, which is why the view is
        // polled afterwards.
        ASSERT_EQ(host->call("live_events_stop"), (Json{{"ok", nullptr}}));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            const Json answer = state(simulate);
            // An error answer has no "ok" key, and reading an absent key of a const Json is
            // undefined, so contains() has to come first.
            if (answer.contains("ok") && answer["ok"]["running"] == false)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // FAIL() returns from this helper alone; the calling test goes on with its failure
        // recorded.
        FAIL() << "the run did not end";
    }

    // Declared before the host, so the host is destroyed first, while its service and data folder
    // still exist.
    AccountRig rig;
    std::unique_ptr<testing_support::AccountHost> host;
};

// The cases run one after another on the same host, so a refusal must also leave nothing behind
// that would change the next answer.
TEST_F(StartHost, EveryRefusalAnswersItsTextAndStartsNothing) {
    std::vector<std::string> many;
    // Makes 21 distinct ids, one over the limit, so the count and not a duplicate is refused.
    for (int i = 0; i < 21; ++i)
        many.push_back("ev-" + std::to_string(i));
    const std::string approve =
        "Preview and approve every selected event on every printer before allowing margin "
        "clipping.";
    // Some rows break several rules and fix which one answers. The group of four also mixes paper
    // sizes and includes the unsaved preset, yet the count is reported. Margin clipping is refused
    // alike without a preview id and with one that was never issued.
    const std::vector<std::pair<Json, std::string>> cases{
        {{{"eventIds", many}}, "Choose between one and 20 events."},
        {{{"eventIds", {"ev-1", "ev-1"}}}, "Choose each event only once."},
        {{{"eventId", "ev 1"}}, "Invalid preset identifier."},
        {{{"presetIds", {"photo", "twin", "office", "unsaved"}}},
         "Choose between one and three printer presets."},
        {{{"presetId", "gone"}}, "That preset no longer exists. Choose or create a preset."},
        {{{"presetIds", {"photo", "photo"}}}, "Each printer can appear only once in the group."},
        {{{"presetIds", {"photo", "office"}}},
         "All printers in this group must use the same paper size."},
        {{{"presetId", "unsaved"}}, "Save printer settings for every preset first."},
        {{{"presetIds", {"photo", "same-device"}}},
         "Choose different physical printers, not two queues for the same printer."},
        {{{"source", "emulator"}}, "Development event sources are unavailable in public Print."},
        {{{"allowMarginClipping", true}}, approve},
        {{{"allowMarginClipping", true}, {"previewId", "event-preview-1-2-3"}}, approve},
    };
    for (const auto& [extra, text] : cases)
        EXPECT_EQ(start(extra), (Json{{"error", text}})) << extra.dump();
    // Has to come before the state request below, because an idle state request creates the
    // journal file itself.
    EXPECT_FALSE(fs::exists(folder(false) / live_events::journal_file_name));
    const Json view = state(false);
    ASSERT_TRUE(view.contains("ok")) << view.dump();
    EXPECT_EQ(view["ok"]["running"], false);
}

// Each row is started, tried with the commands a running watch blocks, stopped, and then checked
// in the journal on disk. The first three rows use the same "printing" folder, so the later ones
// start on a journal that is already there.
TEST_F(StartHost, AcceptedStartsWatchAndStopEndsThem) {
    // Each queue of one device alone is a valid group; so is a group of two devices, and margin
    // clipping in a dry run needs no approval.
    const std::vector<std::pair<Json, bool>> accepted{
        {{{"presetId", "photo"}}, false},
        {{{"presetId", "same-device"}}, false},
        {{{"presetIds", {"photo", "twin"}}, {"eventIds", {"ev-1", "ev-2"}}}, false},
        {{{"allowMarginClipping", true}, {"simulate", true}}, true},
    };
    for (const auto& [extra, simulate] : accepted) {
        ASSERT_EQ(start(extra), (Json{{"ok", nullptr}})) << extra.dump();
        const Json view = state(simulate);
        ASSERT_TRUE(view.contains("ok")) << view.dump();
        EXPECT_EQ(view["ok"]["running"], true);
        EXPECT_EQ(view["ok"]["simulate"], simulate);
        EXPECT_EQ(view["ok"]["accountId"], 7);
        // The same arguments were accepted a moment ago, so the refusal can come only from the run
        // in progress.
        EXPECT_EQ(start(extra), (Json{{"error", "Event watching is already running."}}));
        EXPECT_EQ(host->call("live_events_preview", {{"eventId", "ev-1"}, {"presetId", "photo"}}),
                  (Json{{"error", "Stop event watching before previewing a different sheet."}}));
        // Takes the last preset of a group, "twin" in the third row, to show that the lock covers
        // more than the first member. Rows without any preset key fall back to the "photo" that
        // start() sends.
        const std::string member = extra.contains("presetIds")
                                       ? extra["presetIds"].back().get<std::string>()
                                       : extra.value("presetId", "photo");
        EXPECT_EQ(host->call("delete_preset", {{"presetId", member}}),
                  (Json{{"error", "Stop event watching before changing this preset."}}));
        // The next row's start would be refused if this run were still going.
        stop_and_wait(simulate);
        // A run ended by request leaves no error in the view.
        EXPECT_EQ(state(simulate)["ok"]["error"], nullptr) << extra.dump();
        const Json journal = Json::parse(
            testing_support::read_file(folder(simulate) / live_events::journal_file_name));
        EXPECT_EQ(journal["config"]["simulate"], simulate);
    }
}

TEST_F(StartHost, ALeaseHeldElsewhereRefusesTheStart) {
    // The holder needs the folder for its lock file, and no run has created it yet.
    fs::create_directories(folder(false));
    testing_support::FlockHolder holder(folder(false) / "live-events.lock");
    ASSERT_TRUE(holder.held());
    // This is the plain request that is accepted elsewhere, so the held lease is the one thing
    // that can refuse it.
    EXPECT_EQ(start(Json::object()),
              (Json{{"error", "Event watching is active in another app window or process."}}));
    // The dry run has its own folder and lease.
    EXPECT_EQ(start({{"simulate", true}}), (Json{{"ok", nullptr}}));
    stop_and_wait(true);
}

TEST_F(StartHost, APreviewOfAnEventWithoutReadySheetsIsRefused) {
    // The id is well formed, so the command gets as far as the event's sheet list, which SetUp
    // left empty. The malformed id below is refused for its form instead.
    EXPECT_EQ(
        host->call("live_events_preview", {{"eventId", "ev-1"}, {"presetId", "photo"}}),
        (Json{{"error",
               "This event has no ready unprinted sheet to preview. Create a sheet in CORVANTA, "
               "then try again."}}));
    EXPECT_EQ(host->call("live_events_preview", {{"eventId", "ev 1"}, {"presetId", "photo"}}),
              (Json{{"error", "Invalid preset identifier."}}));
}

TEST_F(StartHost, ARestartReQueuesSkippedSheetsOfTheSelectedEventsAndCarriesTheTurnOver) {
    // The group and events are what the restart asks for; `next` and `last_event` are what the
    // saved journal must then hold.
    struct Restart {
        std::string name;
        std::vector<std::string> group;
        std::vector<std::string> events;
        std::uint64_t next;
        std::optional<std::string> last_event;
    };
    // Each row starts from a run of photo then twin, with the turn at 1 and "ev-2" as its last
    // event. Reversing the group resets the turn but keeps the event, and leaving "ev-2" out drops
    // the event but keeps the turn.
    const std::vector<Restart> restarts{
        {"the same group keeps the turn", {"photo", "twin"}, {"ev-1", "ev-2"}, 1, "ev-2"},
        {"another order starts at 0", {"twin", "photo"}, {"ev-1", "ev-2"}, 0, "ev-2"},
        {"an unselected last event is dropped", {"photo", "twin"}, {"ev-1"}, 1, std::nullopt},
    };
    for (const Restart& restart : restarts) {
        // A new journal overwrites what the previous row's run left, so the rows do not influence
        // each other.
        live_events::Journal journal;
        journal.config.emplace();
        journal.config->event = "ev-1";
        journal.config->event_list = {"ev-1", "ev-2"};
        journal.config->preset = "photo";
        journal.config->presets = {"photo", "twin"};
        journal.config->next = 1;
        journal.config->last_event = "ev-2";
        for (const std::string event : {"ev-1", "ev-2"}) {
            // Both events get a sheet with the same id "5", which stays two items because the key
            // includes the event. The items enter as skipped, and the last row still shows that
            // status for the event left out.
            ASSERT_TRUE(journal.ingest(event, {{"5", "sheet-5.pdf", "", 0, 1, "t", true}},
                                       "photo name", true));
        }
        fs::create_directories(folder(false));
        ASSERT_TRUE(journal.save(folder(false)));

        ASSERT_EQ(start({{"presetIds", restart.group}, {"eventIds", restart.events}}),
                  (Json{{"ok", nullptr}}))
            << restart.name;
        // Read right after the start was answered and before the stop, so the start itself must
        // have saved the carried-over configuration and the new statuses.
        const Json saved =
            Json::parse(testing_support::read_file(folder(false) / live_events::journal_file_name));
        stop_and_wait(false);
        EXPECT_EQ(saved["config"]["next"], restart.next) << restart.name;
        // An absent key and a stored null both count as no last event.
        EXPECT_EQ(saved["config"].value("last_event", Json(nullptr)),
                  restart.last_event ? Json(*restart.last_event) : Json(nullptr))
            << restart.name;
        EXPECT_EQ(saved["items"][0]["status"], "queued") << restart.name;
        // The items keep the order of their ingestion, so index 1 is the sheet of "ev-2". It stays
        // skipped in the row that selects "ev-1" alone.
        EXPECT_EQ(saved["items"][1]["status"], restart.events.size() == 2 ? "queued" : "skipped")
            << restart.name;
    }
}

TEST_F(StartHost, SigningOutEndsTheRun) {
    ASSERT_EQ(start(Json::object()), (Json{{"ok", nullptr}}));
    // Gives the sign-out's revoke request an answer.
    rig.server().default_reply("/api/oauth/revoke", {200, "{}"});
    const Json signed_out = host->call("auth_sign_out");
    ASSERT_TRUE(signed_out.contains("ok")) << signed_out.dump();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Signed out, the state command answers from the last run's view only while it runs.
    while (std::chrono::steady_clock::now() < deadline) {
        const Json answer = state(false);
        // Either a refusal, now that nobody is signed in, or a view that is no longer running
        // shows that the run is over.
        if (!answer.contains("ok") || answer["ok"]["running"] == false)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const Json after = state(false);
    // Accepts the same two outcomes as the loop, so it fails only if the deadline passed with the
    // run still going.
    EXPECT_FALSE(after.contains("ok") && after["ok"]["running"] == true) << after.dump();
}

}  // namespace
