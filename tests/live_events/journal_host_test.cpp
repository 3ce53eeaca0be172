// The journals of both watch folders through live_events_state: damaged files refused and left as
// they are, repairs and the legacy history key reaching the disk in one poll, the newest entries
// of a long journal, what the idle view leaves editable, and one account's folders apart from
// another's.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "live_events/journal_fixture.hpp"
#include "support/folder_files.hpp"
#include "support/signed_in_host.hpp"

namespace {

using journal_fixture::attempt;
using journal_fixture::item;
using live_events::Journal;
using testing_support::files_below;

// The tests talk to a signed-in host and look at the same folders on disk from outside. The folder
// helpers name account-7, so they do not follow a change of account, whereas state() answers for
// whoever is signed in.
class JournalHost : public testing_support::SignedInHost {
  protected:
    // A dry run and real printing keep separate journals, so a test must seed and poll with the
    // same flag.
    std::filesystem::path folder(bool simulate) const {
        return rig.data() / "server-events" / "account-7" / (simulate ? "dry-run" : "printing");
    }
    // Saves the journal into an empty watch folder.
    void seed(bool simulate, const Journal& journal) const {
        // Clearing the folder first keeps files of an earlier loop round, such as a history or
        // lock file, out of the next case.
        std::filesystem::remove_all(folder(simulate));
        std::filesystem::create_directories(folder(simulate));
        ASSERT_TRUE(journal.save(folder(simulate)).ok());
    }
    // One poll of the watch state. It is more than a read: it can repair, migrate and write the
    // journal of the chosen folder.
    nlohmann::json state(bool simulate) {
        return host->call("live_events_state", {{"simulate", simulate}});
    }
    // The answer line as the host wrote it, keys in their order.
    nlohmann::ordered_json state_in_order(bool simulate) {
        // This goes to the host as raw text because nlohmann::json sorts its keys. Parsing the
        // answer as ordered_json keeps the order in which it was written.
        const nlohmann::json request{{"cmd", "live_events_state"},
                                     {"args", {{"simulate", simulate}}}};
        return nlohmann::ordered_json::parse(host->host().request(request.dump()));
    }
    // Looks a printer up by its name in the host's list and takes the first match. An answer
    // without "ok" makes at() throw, which fails the test at that point.
    std::string printer_id(const std::string& queue) {
        const nlohmann::json printers = host->call("get_printers");
        for (const auto& printer : printers.at("ok")) {
            if (printer.at("name") == queue)
                return printer.at("id");
        }
        return "";
    }
};

TEST_F(JournalHost, EveryDamagedJournalIsRefusedInBothFoldersAndLeftAsItIs) {
    // A poll that succeeds before any damage shows that the session works, so the errors below
    // come from the files.
    ASSERT_TRUE(state(true).contains("ok"));
    for (const bool simulate : {true, false}) {
        for (const auto& failure : journal_fixture::load_failures()) {
            SCOPED_TRACE(failure.name + (simulate ? " (dry run)" : " (printing)"));
            std::filesystem::remove_all(folder(simulate));
            std::filesystem::create_directories(folder(simulate));
            journal_fixture::write_load_failure(folder(simulate), failure);
            // Taken after the damage and before the poll, so it holds the damaged bytes that have
            // to survive.
            auto expected = files_below(folder(simulate));
            // The folder was just created anew and has no lock file yet. The poll adds one even
            // when it refuses the journal, so it is entered by hand.
            expected["live-events.lock"] = "";

            // Comparing the whole object also rules out an "ok" part beside the error.
            EXPECT_EQ(state(simulate), (nlohmann::json{{"error", failure.text}}));
            EXPECT_EQ(files_below(folder(simulate)), expected);
        }
    }
}

TEST_F(JournalHost, EachRepairReachesTheDiskInOnePollAndASecondPollKeepsTheBytes) {
    for (const auto& repair : journal_fixture::repairs()) {
        SCOPED_TRACE(repair.name);
        Journal journal = journal_fixture::sound_journal();
        repair.change(journal);
        seed(false, journal);

        // This single poll has to load, repair and save; the files are captured right after it.
        const nlohmann::json first = state(false);
        ASSERT_TRUE(first.contains("ok")) << first.dump();
        const auto repaired = files_below(folder(false));
        const auto loaded = Journal::load(folder(false));
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        repair.check(*loaded);
        // The second poll starts from repaired files. A repair that was applied again, such as a
        // second legacy attempt, would change the answer or the bytes.
        EXPECT_EQ(state(false), first);
        EXPECT_EQ(files_below(folder(false)), repaired);
    }
}

TEST_F(JournalHost, TheLegacyAttemptsKeyMovesIntoAMissingHistoryFile) {
    seed(false, journal_fixture::sound_journal());
    // From here the attempt exists just under the legacy key, so the view can show it only if the
    // poll reads that key.
    const std::string history = journal_fixture::move_history_into_legacy_key(folder(false));

    const nlohmann::json view = state(false);
    ASSERT_TRUE(view.contains("ok")) << view.dump();
    ASSERT_EQ(view["ok"]["attempts"].size(), 1u);
    EXPECT_EQ(view["ok"]["attempts"][0]["id"], "attempt-1");
    const auto migrated = files_below(folder(false));
    // The rewritten history must equal the first one byte for byte, and the legacy key must be
    // gone, or the attempts would be stored twice.
    EXPECT_EQ(migrated.at("print-attempts.json"), history);
    EXPECT_EQ(migrated.at("live-events.json").find("\"attempts\""), std::string::npos);
    EXPECT_EQ(state(false), view);
    EXPECT_EQ(files_below(folder(false)), migrated);
}

TEST_F(JournalHost, NoJournalGivesTheDefaultViewInKeyOrder) {
    // Nothing was seeded, so there is no configuration. The view then says simulate is true
    // although the request asked for false; with a saved configuration, as in the next test, it
    // says false.
    EXPECT_EQ(state_in_order(false).dump(),
              R"({"ok":{"running":false,"eventId":null,"eventIds":[],"eventStates":[],)"
              R"("presetId":null,"presetIds":[],"nextPrinter":0,"simulate":true,"error":null,)"
              R"("items":[],"attempts":[],"source":"corvanta","accountId":null}})");
}

TEST_F(JournalHost, ALongJournalShowsItsNewestHundredItemsAndTwoHundredAttempts) {
    Journal journal;
    // 150 items and 250 attempts exceed the view's limits of 100 and 200. All are failed, a status
    // that the crash repairs leave alone, so the seeded order stays as it is.
    for (int n = 0; n < 150; ++n)
        journal.items.push_back(item("ev-1", std::to_string(n), "failed"));
    // The remainder wraps round the 150 items, so attempts 150 to 249 belong to items 0 to 99 and
    // every attempt has an existing item.
    for (int n = 0; n < 250; ++n)
        journal.attempts.push_back(attempt(journal.items[static_cast<std::size_t>(n % 150)],
                                           "attempt-" + std::to_string(n), "failed"));
    journal.config.emplace();
    journal.config->event = "ev-1";
    journal.config->preset = "p1";
    seed(false, journal);

    const nlohmann::ordered_json answer = state_in_order(false);
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    const auto& view = answer["ok"];
    std::vector<std::string> keys;
    for (const auto& [key, value] : view.items())
        keys.push_back(key);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"running", "eventId", "eventIds", "eventStates", "presetId",
                                        "presetIds", "nextPrinter", "simulate", "error", "items",
                                        "attempts", "source", "accountId"}));
    ASSERT_EQ(view["items"].size(), 100u);
    // The newest entry comes first: of items 0 to 149 the last hundred are 149 down to 50, and of
    // attempts 0 to 249 the last two hundred are 249 down to 50.
    EXPECT_EQ(view["items"].front()["key"], journal.items[149].key);
    EXPECT_EQ(view["items"].back()["key"], journal.items[50].key);
    ASSERT_EQ(view["attempts"].size(), 200u);
    EXPECT_EQ(view["attempts"].front()["id"], "attempt-249");
    EXPECT_EQ(view["attempts"].back()["id"], "attempt-50");
    // The configuration names one event and one preset and leaves both lists empty; the view still
    // shows each as a list of one.
    EXPECT_EQ(view["eventIds"], nlohmann::ordered_json::array({"ev-1"}));
    EXPECT_EQ(view["presetIds"], nlohmann::ordered_json::array({"p1"}));
    EXPECT_EQ(view["simulate"], false);
}

TEST_F(JournalHost, TheEmulatorIsRefusedWhileIdleAndSignedIn) {
    ASSERT_TRUE(state(false).contains("ok"));
    // The snapshot follows a normal poll, so files which that poll creates are already in it and
    // any difference comes from the refused call.
    const auto before = files_below(rig.data());
    EXPECT_EQ(
        host->call("live_events_state", {{"source", "emulator"}, {"simulate", false}}),
        (nlohmann::json{{"error", "Development event sources are unavailable in public Print."}}));
    EXPECT_EQ(files_below(rig.data()), before);
}

TEST_F(JournalHost, TheSavedConfigurationsPresetStaysEditable) {
    const nlohmann::json form{{"name", "Front desk"}, {"printerId", printer_id("photo")}};
    const nlohmann::json saved = host->call("save_preset", {{"preset", form}});
    ASSERT_TRUE(saved.contains("ok")) << saved.dump();
    const std::string id = saved["ok"]["id"];
    Journal journal;
    journal.config.emplace();
    journal.config->event = "ev-1";
    // The id given out by the host goes into the configuration, so the journal refers to a preset
    // that really exists.
    journal.config->preset = id;
    journal.config->presets = {id};
    seed(false, journal);

    const nlohmann::json view = state(false);
    ASSERT_TRUE(view.contains("ok")) << view.dump();
    EXPECT_EQ(view["ok"]["presetId"], id);
    // The configuration is saved but no watch is running, and in that state the preset may be both
    // changed and deleted.
    EXPECT_EQ(view["ok"]["running"], false);
    nlohmann::json renamed = form;
    // Sending the id along addresses the saved preset; the new name in the answer shows that the
    // change was taken.
    renamed["id"] = id;
    renamed["name"] = "Back desk";
    const nlohmann::json resaved = host->call("save_preset", {{"preset", renamed}});
    ASSERT_TRUE(resaved.contains("ok")) << resaved.dump();
    EXPECT_EQ(resaved["ok"]["name"], "Back desk");
    EXPECT_EQ(host->call("delete_preset", {{"presetId", id}}), (nlohmann::json{{"ok", nullptr}}));
}

TEST_F(JournalHost, AnotherAccountGetsItsOwnFoldersAndTheFirstOnesStay) {
    seed(false, journal_fixture::sound_journal());
    const nlohmann::json first = state(false);
    ASSERT_TRUE(first.contains("ok")) << first.dump();
    ASSERT_EQ(first["ok"]["items"].size(), 2u);
    // Captured after the first poll, so everything the host writes for this account is included.
    const auto kept = files_below(rig.data() / "server-events" / "account-7");

    rig.server().reply("/api/v1/me", 200, R"({"id":8,"name":"Bob","email":"b@e.test"})");
    // The changed server reply takes effect through this recheck, so it has to come before the
    // next poll.
    const nlohmann::json session = host->call("auth_session", {{"recheck", true}});
    ASSERT_TRUE(session.contains("ok")) << session.dump();
    const nlohmann::json other = state(false);
    ASSERT_TRUE(other.contains("ok")) << other.dump();
    EXPECT_TRUE(other["ok"]["items"].empty());
    EXPECT_TRUE(other["ok"]["presetId"].is_null());
    // The poll for the new account has already written a journal into that account's own folder.
    EXPECT_TRUE(std::filesystem::exists(rig.data() / "server-events" / "account-8" / "printing" /
                                        "live-events.json"));
    EXPECT_EQ(files_below(rig.data() / "server-events" / "account-7"), kept);
}

}  // namespace
