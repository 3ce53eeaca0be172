// The main road of live-event watching through the test host, inside a network namespace of the
// test's own with the file host, the fake service and test printers started there: two events of
// three sheets each on a group of two printers, each sheet printed once with its copies in the
// fair order, acknowledged once after its print, and a restart that prints nothing again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "live_events/intake.hpp"
#include "live_events/journal.hpp"
#include "live_events/watcher.hpp"
#include "platform/crypto_sha256.hpp"
#include "print_flow/rig_tickets.hpp"
#include "rig/test_printers.hpp"
#include "state/ids.hpp"
#include "support/account_rig.hpp"
#include "support/file_content.hpp"
#include "support/file_host_rig.hpp"
#include "support/preset_json.hpp"
#include "support/received_jobs.hpp"
#include "support/signed_in_host.hpp"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using testing_support::AccountRig;
using testing_support::FileHostRig;
using testing_support::preset_json;

// One sheet as the service reports it, used both as a row of an event's list and as the answer for
// its detail. "amount" becomes the sheet's copies. By default the two agree, and a test makes them
// differ by changing a field in one of them.
Json print(int id, int copies) {
    return {{"id", id},
            {"name", "p"},
            {"amount", copies},
            {"createdAt", "2026-01-02T03:04:05Z"},
            {"contentType", "image/png"},
            {"isPrinted", false},
            {"fileUrl", "https://files.example.test/sheet.png"}};
}

// An empty list has 0 pages and any other exactly 1, so a run reads each event with a single
// request unless a test raises the count.
Json page_of(const std::vector<Json>& prints) {
    return {{"page", 1}, {"totalPages", prints.empty() ? 0 : 1}, {"data", prints}};
}

// event, sheet id, copies
const std::vector<std::tuple<std::string, int, int>> kSheets{{"ev-1", 11, 2}, {"ev-1", 12, 1},
                                                             {"ev-1", 13, 1}, {"ev-2", 21, 1},
                                                             {"ev-2", 22, 3}, {"ev-2", 23, 1}};

// The file host and the printers are started once for the suite, while the service, the data
// folder and the host process are new for each test. The tests drive the host by commands and
// compare its view, the journal on disk, the service's log and the jobs the printers received.
// Many compare a queue's complete job list, so they count on finding their own jobs there and no
// others.
class WatchRoad : public ::testing::Test {
  protected:
    // Runs once before the first test. The file host comes first, and the printers are started
    // only if it reports no failure.
    static void SetUpTestSuite() {
        // Without root the pointer stays null, which SetUp takes as the sign to skip.
        if (geteuid() != 0)
            return;
        files_ = new FileHostRig();
        if (files_->failure().empty()) {
            received::owner();
            test_printers::own_rig();
        }
    }
    static void TearDownTestSuite() {
        // Deleting null does nothing, so this also suits a suite that was skipped.
        delete files_;
        files_ = nullptr;
    }

    void SetUp() override {
        if (files_ == nullptr)
            GTEST_SKIP() << "a network namespace needs root";
        // A file host that could not start fails the test here with its reason; a fatal failure in
        // SetUp keeps the test body from running.
        ASSERT_EQ(files_->failure(), "");
        // The file host's certificate authority is added before the host process starts, since the
        // sheets are fetched over https.
        rig.trust_also(files_->ca_file());
        testing_support::keep_signed_in(rig);
        auto& server = rig.server();
        server.default_reply("/api/v1/events", {200, page_of({}).dump()});
        std::map<std::string, std::vector<Json>> listed;
        for (const auto& [event, id, copies] : kSheets) {
            listed[event].push_back(print(id, copies));
            // The detail repeats the list's row exactly. A difference, for example in the copies,
            // would stop the sheet with "Sheet metadata changed".
            server.default_reply("/api/v1/events/" + event + "/prints/" + std::to_string(id),
                                 {200, print(id, copies).dump()});
        }
        // Sent after the loop above has collected the rows, so each event gets one page with its
        // three sheets in the order of the table.
        for (const auto& [event, prints] : listed)
            server.default_reply("/api/v1/events/" + event + "/prints",
                                 {200, page_of(prints).dump()});
        host = rig.start_host();
        testing_support::write_file(
            rig.data() / "state.json",
            testing_support::state_file_json(
                Json::array({preset_json("photo", test_printers::photo),
                             preset_json("twin", test_printers::twin),
                             preset_json("rejecting", test_printers::rejecting),
                             // The 40-pixel sheet at 1 dpi is far larger than the paper.
                             preset_json("huge", test_printers::photo, {.png_dpi = 1.0})})));
        // Each preset gets a saved printer ticket under its own snapshot name. "huge" prints to
        // the queue of "photo" but has a file of its own.
        for (const auto& [id, queue] : std::vector<std::pair<std::string, std::string>>{
                 {"photo", test_printers::photo},
                 {"twin", test_printers::twin},
                 {"rejecting", test_printers::rejecting},
                 {"huge", test_printers::photo}})
            rig_tickets::save_default_ticket(*spooler, queue,
                                             state::snapshot_path(rig.data(), "snapshot-" + id));
    }

    fs::path account() const { return rig.data() / "server-events" / "account-7"; }
    fs::path printing() const { return account() / "printing"; }

    // Asks `done` every few milliseconds until it holds or `limit` is up; whether it held.
    static bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit,
                           std::chrono::milliseconds every = std::chrono::milliseconds(100)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // The question is asked before the deadline is checked, so it is put at least once.
        // Several callers rely on it being asked repeatedly, because it also collects messages or
        // moves the clock.
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(every);
        }
        return true;
    }
    Json view() { return host->call("live_events_state", {{"simulate", false}})["ok"]; }

    // Sends both events on the group photo and twin unless `extra` says otherwise. A key in
    // `extra` replaces the whole list: passing "eventIds" with "ev-1" alone narrows the events and
    // leaves both printers.
    Json start(Json extra = Json::object()) {
        Json arguments = {{"eventId", "ev-1"},   {"eventIds", {"ev-1", "ev-2"}},
                          {"presetId", "photo"}, {"presetIds", {"photo", "twin"}},
                          {"simulate", false},   {"includeExisting", true}};
        arguments.update(extra);
        return host->call("live_events_start", arguments);
    }

    // The view once `expected` items are acknowledged, the run has ended or time is up.
    Json view_when_done(int expected = static_cast<int>(kSheets.size())) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        Json view;
        while (std::chrono::steady_clock::now() < deadline) {
            view = host->call("live_events_state", {{"simulate", false}})["ok"];
            // An ended run returns at once, whatever the count, so callers look at the view's
            // error next to tell success from an early end.
            if (view["running"] == false)
                return view;
            int acknowledged = 0;
            // Counts over the whole journal, including sheets acknowledged by earlier runs. A
            // second run that has two sheets left of three is therefore waited for with 3.
            for (const Json& item : view["items"])
                acknowledged += item["acknowledged"] == true ? 1 : 0;
            // The count must match exactly. One larger than the sheets that can be acknowledged
            // makes the call wait for the end of the run or the deadline.
            if (acknowledged == expected)
                return view;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return view;
    }

    // Waits for the end as well as asking for it: the tests then read the journal from disk or
    // start again, and a start during a run is refused.
    void stop() {
        host->call("live_events_stop");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline &&
               host->call("live_events_state", {{"simulate", false}})["ok"]["running"] == true)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // On a host with --manual-clock the run notices the stop at its next wait's end.
    void stop_on_manual_clock() {
        host->call("live_events_stop");
        const auto stopped = [&] {
            // Each question moves the clock by one second, so the run's waits come to an end
            // although no time passes for it otherwise.
            host->advance_clock(std::chrono::seconds(1));
            return host->call("live_events_state", {{"simulate", false}})["ok"]["running"] == false;
        };
        EXPECT_TRUE(wait_until(stopped, std::chrono::seconds(60)));
    }

    // The fake service's log times: seconds of the monotonic clock.
    static double seconds_now() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // The detail request uses the same path with another method, so the PATCH requests have to be
    // picked out.
    int patches_of(const std::string& event, int id) {
        int count = 0;
        for (const Json& entry :
             rig.server().requests_to("/api/v1/events/" + event + "/prints/" + std::to_string(id)))
            count += entry["method"] == "PATCH" ? 1 : 0;
        return count;
    }

    // One number for each job in the queue. Copies are laid out as pages, so a one-page sheet with
    // two copies counts as 2.
    static std::vector<std::size_t> pages_per_job(const std::string& queue) {
        std::vector<std::size_t> pages;
        for (const received::Job& job : received::jobs(queue))
            pages.push_back(received::page_sizes(received::document(job.id)).size());
        return pages;
    }

    static FileHostRig* files_;
    // The fixture object is constructed after SetUpTestSuite, so the suite's printers are already
    // running when this is made.
    std::shared_ptr<platform::Spooler> spooler = platform::cups_spooler(nullptr);
    // Comes before the host for the order of destruction: the process goes first, then its service
    // and data folder.
    AccountRig rig;
    std::unique_ptr<testing_support::AccountHost> host;
};

FileHostRig* WatchRoad::files_ = nullptr;

TEST_F(WatchRoad, EachSheetReachesItsPrinterOnceInFairOrderAndIsAcknowledgedAfter) {
    ASSERT_EQ(start(), (Json{{"ok", nullptr}}));
    // An event list asked for meanwhile waits its turn like the run's own requests.
    EXPECT_TRUE(host->call("live_events_list", {{"source", "corvanta"}}).contains("ok"));
    const Json view = view_when_done();
    // The journal is loaded only once the run is over, so it cannot change while it is read.
    stop();
    ASSERT_EQ(view["error"], nullptr) << view.dump();

    Result<live_events::Journal> journal = live_events::Journal::load(printing());
    ASSERT_TRUE(journal) << journal.error();
    // One event per cycle each, starting with the first; the turn moves one printer per print.
    std::vector<std::string> order;
    // The attempts stand in the order of submission, so this list is the order in which sheets
    // went to the printers.
    for (const live_events::PrintAttempt& attempt : journal->attempts) {
        order.push_back(attempt.event_id + "/" + attempt.sheet.id + "@" +
                        attempt.printer_name.value_or(""));
        EXPECT_EQ(attempt.status, "submitted");
        EXPECT_TRUE(attempt.acknowledged);
    }
    // Two rotations overlap. The events alternate, each giving its next sheet, and the printers
    // alternate with every print. With two of each, "ev-1" always meets photo and "ev-2" always
    // meets twin.
    EXPECT_EQ(order, (std::vector<std::string>{"ev-1/11@photo", "ev-2/21@twin", "ev-1/12@photo",
                                               "ev-2/22@twin", "ev-1/13@photo", "ev-2/23@twin"}));
    ASSERT_EQ(journal->items.size(), kSheets.size());
    for (const live_events::Item& item : journal->items) {
        EXPECT_EQ(item.status, "submitted");
        EXPECT_TRUE(item.acknowledged);
        EXPECT_EQ(
            item.message,
            "Sent to printer; marked sent in CORVANTA. Physical completion is not confirmed.");
    }
    // The copies are pages of one job.
    EXPECT_EQ(pages_per_job(test_printers::photo), (std::vector<std::size_t>{2, 1, 1}));
    EXPECT_EQ(pages_per_job(test_printers::twin), (std::vector<std::size_t>{1, 3, 1}));
    for (const auto& [event, id, copies] : kSheets)
        EXPECT_EQ(patches_of(event, id), 1) << event << "/" << id;

    // The service saw each events request begin 1.1 s or more after the one before it ended.
    std::vector<std::pair<double, double>> spans;
    for (const Json& entry : rig.server().log()) {
        // Lists, details and acknowledgements all lie below this prefix, so the spacing is checked
        // across every kind of events request and not within each kind.
        if (entry["path"].get<std::string>().starts_with("/api/v1/events"))
            spans.emplace_back(entry["start"].get<double>(), entry["end"].get<double>());
    }
    std::sort(spans.begin(), spans.end());
    // Keeps the loop below from passing on a nearly empty log. Six details and six
    // acknowledgements alone make 12, and the polls come on top.
    ASSERT_GT(spans.size(), 20u);
    // Measured from the end of one request to the start of the next. Requests that overlap would
    // give a negative gap and fail too.
    for (std::size_t i = 1; i < spans.size(); ++i)
        EXPECT_GE(spans[i].first - spans[i - 1].second, 1.1) << "request " << i;

    // A restart with the same sheets still listed prints none of them again.
    ASSERT_EQ(start(), (Json{{"ok", nullptr}}));
    // Nothing marks the moment at which a sheet would have been printed twice, so the run is given
    // time for further polls before the counts are compared.
    std::this_thread::sleep_for(std::chrono::seconds(8));
    stop();
    EXPECT_EQ(received::jobs(test_printers::photo).size(), 3u);
    EXPECT_EQ(received::jobs(test_printers::twin).size(), 3u);
    for (const auto& [event, id, copies] : kSheets)
        EXPECT_EQ(patches_of(event, id), 1) << event << "/" << id;
}

TEST_F(WatchRoad, ASheetLeftSubmittingByACrashIsNeverPrintedAgain) {
    // What a process killed during the print of sheet 11 leaves behind.
    live_events::Journal journal;
    // The single fields are enough: an earlier configuration without lists stands for one event
    // and one preset.
    journal.config.emplace();
    journal.config->event = "ev-1";
    journal.config->include_existing = true;
    journal.config->preset = "photo";
    std::vector<live_events::Sheet> sheets;
    for (const int id : {11, 12, 13})
        sheets.push_back({std::to_string(id), "sheet-" + std::to_string(id) + ".png", "", 0,
                          id == 11 ? 2u : 1u, "2026-01-02T03:04:05Z", true});
    ASSERT_TRUE(live_events::ingest_poll(journal, "ev-1", sheets, "photo name"));
    // Records an attempt for the first item and gives its index, 0 in an empty history. Nothing is
    // printed here; the save below freezes this state as the crash would.
    const std::size_t attempt = live_events::begin_submission(journal, 0, 1);
    ASSERT_EQ(attempt, 0u);
    fs::create_directories(printing());
    ASSERT_TRUE(journal.save(printing()));

    ASSERT_EQ(start({{"eventIds", {"ev-1"}}, {"presetIds", {"photo"}}}), (Json{{"ok", nullptr}}));
    // Two, because sheet 11 can never be acknowledged in this run.
    const Json view = view_when_done(2);
    stop();
    ASSERT_EQ(view["error"], nullptr) << view.dump();
    Result<live_events::Journal> after = live_events::Journal::load(printing());
    ASSERT_TRUE(after) << after.error();
    EXPECT_EQ(after->items[0].status, "uncertain");
    EXPECT_EQ(after->items[0].message,
              "Submission interrupted. Check the system print queue before manually reprinting; no "
              "automatic retry.");
    EXPECT_EQ(after->items[1].status, "submitted");
    EXPECT_EQ(after->items[2].status, "submitted");
    // The interrupted attempt remains in the history beside the two new ones.
    EXPECT_EQ(after->attempts.size(), 3u);
    // Sheet 11 has two copies and would show as a job of 2 pages, so two jobs of one page each are
    // sheets 12 and 13.
    EXPECT_EQ(pages_per_job(test_printers::photo), (std::vector<std::size_t>{1, 1}));
    EXPECT_EQ(patches_of("ev-1", 11), 0);
}

TEST_F(WatchRoad, SheetsThatFailTheirChecksShowOnTheirEventAndAreNotPrinted) {
    auto& server = rig.server();
    // ev-1: a file on a private address; ev-2: the detail disagrees with the list; ev-3: the poll
    // fails; ev-4: a sound sheet, which prints all the same.
    Json private_file = print(11, 2);
    private_file["fileUrl"] = "https://private.example.test/sheet.png";
    // The list still carries the usual file address. The download uses the one from the detail, so
    // that is where the private name has to stand.
    server.default_reply("/api/v1/events/ev-1/prints/11", {200, private_file.dump()});
    // The list says 1 copy and the detail 5.
    server.default_reply("/api/v1/events/ev-2/prints/21", {200, print(21, 5).dump()});
    server.default_reply("/api/v1/events/ev-3/prints", {500, R"({"error":"boom"})"});
    server.default_reply("/api/v1/events/ev-4/prints", {200, page_of({print(41, 1)}).dump()});
    server.default_reply("/api/v1/events/ev-4/prints/41", {200, print(41, 1).dump()});
    ASSERT_EQ(start({{"eventIds", {"ev-1", "ev-2", "ev-3", "ev-4"}}, {"presetIds", {"photo"}}}),
              (Json{{"ok", nullptr}}));

    // Each event shows its error from its check until its next poll; collect what is shown.
    std::map<std::string, std::set<std::string>> shown;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    Json view;
    while (std::chrono::steady_clock::now() < deadline) {
        view = host->call("live_events_state", {{"simulate", false}})["ok"];
        for (const Json& event : view["eventStates"]) {
            // The texts go into a set, since the same error shows again after each failing poll or
            // check.
            if (event["error"].is_string())
                shown[event["eventId"]].insert(event["error"].get<std::string>());
        }
        const bool printed =
            std::any_of(view["items"].begin(), view["items"].end(),
                        [](const Json& item) { return item["acknowledged"] == true; });
        // Three entries mean that three events have shown an error, however many texts each had.
        // The acknowledged sheet shows that the failing events did not hold back the sound one.
        if (view["running"] == false || (printed && shown.size() == 3))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    stop();
    // Errors on single events belong to those events; the run itself has none.
    ASSERT_EQ(view["error"], nullptr) << view.dump();
    EXPECT_EQ(shown["ev-1"],
              (std::set<std::string>{"Sheet download host must resolve to a public address."}));
    EXPECT_EQ(shown["ev-2"],
              (std::set<std::string>{"Sheet metadata changed. Stop and review it."}));
    EXPECT_EQ(shown["ev-3"].size(), 1u);
    // Asked with count() because the lookups above with [] would create an entry.
    EXPECT_EQ(shown.count("ev-4"), 0u);

    Result<live_events::Journal> journal = live_events::Journal::load(printing());
    ASSERT_TRUE(journal) << journal.error();
    // The failing sheets never reached an attempt: their checks come before the submission is
    // recorded.
    ASSERT_EQ(journal->attempts.size(), 1u);
    EXPECT_EQ(journal->attempts[0].event_id, "ev-4");
    // A sheet that failed its check stays queued, so a later cycle can take it up again. "ev-3"
    // has no items, as its list was never read.
    for (const live_events::Item& item : journal->items)
        EXPECT_EQ(item.status, item.event_id == "ev-4" ? "submitted" : "queued") << item.key;
    EXPECT_EQ(pages_per_job(test_printers::photo), (std::vector<std::size_t>{1}));
    // The private name must have been refused before any connection was made, so the file host may
    // have seen requests at its public address alone.
    for (const Json& request : files_->requests())
        EXPECT_EQ(request["address"], "198.51.100.10") << request.dump();
}

TEST_F(WatchRoad, AQueueThatRejectsJobsLeavesTheSheetUncertainAndEndsTheRun) {
    ASSERT_EQ(start({{"eventIds", {"ev-1"}}, {"presetIds", {"rejecting"}}}),
              (Json{{"ok", nullptr}}));
    // The default count of six cannot be reached with a queue that rejects, so this returns when
    // the run ends by itself.
    const Json view = view_when_done();
    stop();
    EXPECT_EQ(view["error"],
              "Monitoring stopped after an unconfirmed submission. Check the system print queue "
              "before reprinting. Other printers will not receive this sheet automatically.");
    Result<live_events::Journal> journal = live_events::Journal::load(printing());
    ASSERT_TRUE(journal) << journal.error();
    // The first unconfirmed print ends the run, so sheets 12 and 13 were not tried and stay
    // queued.
    ASSERT_EQ(journal->attempts.size(), 1u);
    EXPECT_EQ(journal->attempts[0].status, "uncertain");
    for (const live_events::Item& item : journal->items)
        EXPECT_EQ(item.status, item.sheet.id == "11" ? "uncertain" : "queued") << item.sheet.id;
    // A sheet that may not have been printed must not be marked as printed at the service.
    EXPECT_EQ(patches_of("ev-1", 11), 0);

    // Started again, the run goes on with the next sheet and never submits the uncertain one.
    ASSERT_EQ(start({{"eventIds", {"ev-1"}}, {"presetIds", {"rejecting"}}}),
              (Json{{"ok", nullptr}}));
    // This run ends the same way, now on sheet 12, which adds the second attempt to the history.
    view_when_done();
    stop();
    journal = live_events::Journal::load(printing());
    ASSERT_TRUE(journal) << journal.error();
    ASSERT_EQ(journal->attempts.size(), 2u);
    EXPECT_EQ(journal->attempts[1].sheet.id, "12");
}

TEST_F(WatchRoad, APreviewThatFitsApprovesMarginClippingUntilThePresetChanges) {
    const Json preview =
        host->call("live_events_preview", {{"eventId", "ev-1"}, {"presetId", "photo"}});
    ASSERT_TRUE(preview.contains("ok")) << preview.dump().substr(0, 400);
    // The preview shows the event's first sheet, not one chosen by the caller.
    EXPECT_EQ(preview["ok"]["fileName"], "sheet-11.png");
    EXPECT_EQ(preview["ok"]["document"]["fits"], true);
    // The image travels inside the JSON answer as an array of byte values.
    const std::vector<std::uint8_t> png = preview["ok"]["png"].get<std::vector<std::uint8_t>>();
    ASSERT_GT(png.size(), 8u);
    // Compares the eight bytes every PNG file begins with. The explicit length makes the whole
    // signature count.
    EXPECT_EQ(std::string(png.begin(), png.begin() + 8), std::string("\x89PNG\r\n\x1a\n", 8));
    const std::string id = preview["ok"]["id"];
    EXPECT_TRUE(id.starts_with("event-preview-")) << id;

    const Json too_big =
        host->call("live_events_preview", {{"eventId", "ev-1"}, {"presetId", "huge"}});
    ASSERT_TRUE(too_big.contains("ok")) << too_big.dump().substr(0, 400);
    // A sheet that is too large is still previewed, with `fits` false; the refusal comes when a
    // start tries to use that preview as an approval.
    EXPECT_EQ(too_big["ok"]["document"]["fits"], false);

    const std::string approve =
        "Preview and approve every selected event on every printer before allowing margin "
        "clipping.";
    const Json clipping = {
        {"eventIds", {"ev-1"}}, {"presetIds", {"photo"}}, {"allowMarginClipping", true}};
    Json with_preview = clipping;
    with_preview["previewId"] = id;
    Json with_too_big = clipping;
    with_too_big["presetIds"] = {"huge"};
    with_too_big["previewIds"] = {too_big["ok"]["id"]};
    // The preview is genuine and belongs to this preset, so the sheet that does not fit is the
    // reason for the refusal.
    EXPECT_EQ(start(with_too_big), (Json{{"error", approve}}));
    Json other_event = with_preview;
    // The approval covers "ev-1" alone. Adding an event nobody previewed makes the whole start
    // fail.
    other_event["eventIds"] = {"ev-1", "ev-2"};
    EXPECT_EQ(start(other_event), (Json{{"error", approve}}));
    // The same event and preset as in the preview, so this start is accepted.
    ASSERT_EQ(start(with_preview), (Json{{"ok", nullptr}}));
    stop();

    // Any change of the stored preset makes its approval stale.
    Json saved = Json::parse(testing_support::read_file(rig.data() / "state.json"));
    // Index 0 is "photo", the first preset SetUp wrote. The name has no effect on the printed
    // page, which shows that the comparison is not limited to print settings.
    saved["presets"][0]["preset"]["name"] = "photo renamed";
    // Written behind the back of the running host, which has to notice it at the next start.
    testing_support::write_file(rig.data() / "state.json", saved.dump(2));
    EXPECT_EQ(start(with_preview), (Json{{"error", approve}}));
}

// The host killed while a 30-page sheet is with the print engine, its "submitting" item saved: the
// next start repairs it and prints the other sheets, never that one.
TEST_F(WatchRoad, AKillWhileASheetIsSubmittingNeverPrintsItAgain) {
    auto& server = rig.server();
    // Thirty pages keep the print engine busy long enough for the kill to land in the middle. The
    // page count also tells this sheet's job from those of the others.
    Json long_sheet = print(11, 1);
    long_sheet["contentType"] = "application/pdf";
    long_sheet["fileUrl"] = "https://files.example.test/pages/30";
    // Detail and list both get the new row, so the sheet passes the check that compares them.
    server.default_reply("/api/v1/events/ev-1/prints/11", {200, long_sheet.dump()});
    server.default_reply("/api/v1/events/ev-1/prints",
                         {200, page_of({long_sheet, print(12, 1), print(13, 1)}).dump()});
    const Json one_event = {{"eventIds", {"ev-1"}}, {"presetIds", {"photo"}}};
    ASSERT_EQ(start(one_event), (Json{{"ok", nullptr}}));

    const fs::path items = printing() / live_events::journal_file_name;
    // Reads the journal file itself, because what counts is what a killed process leaves on disk.
    const auto submitting = [&] {
        // With an error code, exists() does not throw while the run has not yet created the
        // folder.
        std::error_code missing;
        return fs::exists(items, missing) &&
               testing_support::read_file(items).find("\"submitting\"") != std::string::npos;
    };
    // Asks every millisecond, since the state lasts only as long as the submission.
    ASSERT_TRUE(wait_until(submitting, std::chrono::seconds(120), std::chrono::milliseconds(1)));
    host->host().kill_hard();
    // Asked again after the kill: if the print had just finished, the file would no longer say
    // "submitting" and the rest would test an ordinary restart.
    ASSERT_TRUE(submitting()) << "the print ended before the kill";

    // The old host object goes before a new process starts on the same data folder.
    host.reset();
    host = rig.start_host();
    ASSERT_EQ(start(one_event), (Json{{"ok", nullptr}}));
    const Json done = view_when_done(2);
    stop();
    ASSERT_EQ(done["error"], nullptr) << done.dump();
    Result<live_events::Journal> journal = live_events::Journal::load(printing());
    ASSERT_TRUE(journal) << journal.error();
    ASSERT_EQ(journal->items.size(), 3u);
    EXPECT_EQ(journal->items[0].status, "uncertain");
    EXPECT_EQ(journal->items[0].message,
              "Submission interrupted. Check the system print queue before manually reprinting; no "
              "automatic retry.");
    ASSERT_EQ(journal->attempts.size(), 3u);
    EXPECT_EQ(journal->attempts[0].sheet.id, "11");
    EXPECT_EQ(journal->attempts[0].status, "uncertain");
    EXPECT_EQ(journal->attempts[0].message,
              "Submission interrupted. Check the system print queue before deliberately "
              "reprinting; no automatic retry.");
    // With one event and one printer the sheets go out in list order, so attempt and item of the
    // same index belong together.
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(journal->items[i].status, "submitted");
        EXPECT_EQ(journal->attempts[i].sheet.id, journal->items[i].sheet.id);
    }
    // The long sheet reached the engine at most once, by the killed run.
    const std::vector<std::size_t> pages = pages_per_job(test_printers::photo);
    // The kill may come before or after the hand-over to the queue, so none and one are both
    // right. Two would mean that the restart printed it again.
    EXPECT_LE(std::count(pages.begin(), pages.end(), 30u), 1);
    EXPECT_EQ(std::count(pages.begin(), pages.end(), 1u), 2);
    EXPECT_EQ(patches_of("ev-1", 11), 0);
}

// A poll answered 429 holds every events request of the run back for 65 s, the event showing why.
TEST_F(WatchRoad, ARateLimitedPollPausesEveryEventsRequestAndShowsOnItsEvent) {
    // Replaces the host from SetUp by one whose clock moves only when the test moves it.
    host.reset();
    host = rig.start_host({}, {"--manual-clock"});
    // A reply set this way is used once; the page SetUp gave as the default answers the polls
    // after it.
    rig.server().reply("/api/v1/events/ev-1/prints", {429, R"({"error":"slow down"})"});
    ASSERT_EQ(start({{"eventIds", {"ev-1"}}, {"presetIds", {"photo"}}}), (Json{{"ok", nullptr}}));
    const std::string limited = "CORVANTA rate limit reached. Watching will retry after a pause.";
    std::set<std::string> shown;
    // Does two things at each call: it collects the errors the view shows at the moment and
    // returns how many polls of the event the service has seen.
    const auto polls = [&] {
        const Json states = view()["eventStates"];
        for (const Json& event : states) {
            if (event["error"].is_string())
                shown.insert(event["error"].get<std::string>());
        }
        return rig.server().requests_to("/api/v1/events/ev-1/prints").size();
    };
    // The start's account probe spaces the first poll.
    host->advance_clock(std::chrono::milliseconds(1100));
    // Waits for the error as well as the request, because the view shows it only after the answer
    // has been handled.
    ASSERT_TRUE(
        wait_until([&] { return polls() == 1 && !shown.empty(); }, std::chrono::seconds(30)));
    // The run's waits between cycles take a step of the clock each.
    for (int second = 0; second < 64; ++second) {
        host->advance_clock(std::chrono::seconds(1));
        // A little real time after each step lets the host's threads act on the new clock value.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Real time once more, so that a poll sent too early would have reached the log before the
    // count is compared.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(polls(), 1u);

    // The real time at which the host's clock is still inside the pause. Any events request
    // allowed by the end of the pause must begin after it.
    const double paused_until = seconds_now();
    // Moves the clock by one second with every question, so the pause runs out within the first
    // steps.
    const auto polled_again = [&] {
        host->advance_clock(std::chrono::seconds(1));
        return polls() >= 2;
    };
    ASSERT_TRUE(wait_until(polled_again, std::chrono::seconds(30)));
    stop_on_manual_clock();
    EXPECT_EQ(shown, std::set<std::string>{limited});

    // Every events request after the 429 started once the clock had passed 65 s after it ended.
    const Json limited_poll = rig.server().requests_to("/api/v1/events/ev-1/prints")[0];
    for (const Json& entry : rig.server().log()) {
        const double begun = entry["start"].get<double>();
        // The prefix covers every events request and not just the polls of "ev-1", because the
        // pause holds for the whole run.
        if (entry["path"].get<std::string>().starts_with("/api/v1/events") &&
            begun > limited_poll["start"].get<double>()) {
            EXPECT_GE(begun, paused_until) << entry["path"];
        }
    }
}

// A dry run goes the whole way without a printer: nothing printed or acknowledged, nothing in
// "printing", the turn moved on and the downloads in "catalog".
TEST_F(WatchRoad, ADryRunPrintsNothingAndStillMovesTheTurnAndFillsTheCatalog) {
    ASSERT_EQ(start({{"eventIds", {"ev-1"}}, {"simulate", true}}), (Json{{"ok", nullptr}}));
    Json seen;
    // Also true when the run has ended early, so a failure does not wait for the time limit; the
    // error checked below tells the two apart.
    const auto all_simulated = [&] {
        seen = host->call("live_events_state", {{"simulate", true}})["ok"];
        if (seen["running"] == false)
            return true;
        int simulated = 0;
        for (const Json& item : seen["items"])
            simulated += item["status"] == "simulated" ? 1 : 0;
        return simulated == 3;
    };
    ASSERT_TRUE(wait_until(all_simulated, std::chrono::seconds(120)));
    // stop() is not used here because it asks for the state of the real run, and an idle state
    // request creates the "printing" folder that must not exist below.
    host->call("live_events_stop");
    ASSERT_EQ(seen["error"], nullptr) << seen.dump();

    EXPECT_FALSE(fs::exists(printing()));
    EXPECT_TRUE(received::jobs(test_printers::photo).empty());
    EXPECT_TRUE(received::jobs(test_printers::twin).empty());
    for (const Json& entry : rig.server().log())
        EXPECT_NE(entry["method"], "PATCH") << entry["path"];
    Result<live_events::Journal> journal = live_events::Journal::load(account() / "dry-run");
    ASSERT_TRUE(journal) << journal.error();
    ASSERT_TRUE(journal->config.has_value());
    // Three sheets on a group of two: the turn stands on the second printer.
    EXPECT_EQ(journal->config->next, 1u);
    EXPECT_EQ(journal->config->last_event, "ev-1");
    std::size_t cached = 0;
    for (const auto& entry : fs::directory_iterator(account() / "catalog"))
        cached += entry.is_regular_file() ? 1 : 0;
    // At least one file for each of the three sheets; the test does not fix what else the folder
    // holds.
    EXPECT_GE(cached, 3u);
}

// While a run watches, neither sheet command prints by hand; the history of the real run comes
// from its view, that of a dry run from the disk.
TEST_F(WatchRoad, AWatchingRunRefusesManualPrintsAndAnswersTheHistoryFromItsView) {
    const Json watching = {{"error", "Stop monitoring before manually printing an event sheet."}};
    // A complete request for a sheet that is really listed, so the refusal comes from the run and
    // not from its arguments.
    const Json prepare = {
        {"eventId", "ev-1"}, {"sheetId", "11"}, {"presetId", "photo"}, {"copies", 1}};
    // No preparation with this id was ever made, and still the answer is the one about monitoring,
    // so that check comes first.
    const Json print_it = {{"preparationId", "sheet-print-1"}, {"allowMarginClipping", false}};
    const fs::path history = printing() / live_events::attempts_file_name;
    for (const bool simulate : {false, true}) {
        SCOPED_TRACE(simulate ? "dry run" : "real run");
        ASSERT_EQ(start({{"eventIds", {"ev-1"}}, {"presetIds", {"photo"}}, {"simulate", simulate}}),
                  (Json{{"ok", nullptr}}));
        EXPECT_EQ(host->call("live_events_prepare_sheet", prepare), watching);
        EXPECT_EQ(host->call("live_events_print_sheet", print_it), watching);
        if (!simulate) {
            // Waits until all three sheets are acknowledged, after which the attempts no longer
            // change and can be compared.
            const Json done = view_when_done(3);
            // The run must still be going, or the history would no longer come from its view.
            ASSERT_EQ(done["running"], true) << done.dump();
            ASSERT_EQ(done["attempts"].size(), 3u);
            // A disk read would fail on this.
            testing_support::write_file(history, "not a history");
            const Json answered = host->call("live_events_history", Json::object());
            ASSERT_TRUE(answered.contains("ok")) << answered.dump();
            EXPECT_EQ(answered["ok"], done["attempts"]);
        } else {
            // The same unreadable file now makes the command fail, which shows that during a dry
            // run the real history is read from disk.
            testing_support::write_file(history, "not a history");
            EXPECT_TRUE(host->call("live_events_history", Json::object()).contains("error"));
        }
        stop();
    }
}

// What the service may answer wrongly during a run, one event per case: each shows its text on its
// event, or ends the run with it, and nothing is printed or acknowledged.
TEST_F(WatchRoad, EveryWrongAnswerOfTheServiceShowsItsTextAndPrintsNothing) {
    // `script` changes the service's answers once the run has started, and `text` is the message
    // expected. `ends_run` tells whether it stops the run or shows on the event while watching
    // goes on.
    struct Case {
        std::string name;
        std::function<void(testing_support::FakeAccountServer&, const std::string& prints, int id)>
            script;
        std::string text;
        bool ends_run = false;
    };
    using Server = testing_support::FakeAccountServer;
    // Gives an event one sheet with a matching detail, the sound state from which the cases
    // deviate.
    const auto listing = [](Server& server, const std::string& prints, const Json& sheet) {
        server.default_reply(prints, {200, page_of({sheet}).dump()});
        server.default_reply(prints + "/" + sheet["id"].dump(), {200, sheet.dump()});
    };
    // Makes a script whose list and detail both point to `url`. The address is captured by value,
    // because the parameter is gone when the script runs.
    const auto with_file = [&](const std::string& url) {
        return [&listing, url](Server& server, const std::string& prints, int id) {
            Json sheet = print(id, 1);
            sheet["fileUrl"] = url;
            listing(server, prints, sheet);
        };
    };
    const auto answering = [](int status) {
        return [status](Server& server, const std::string& prints, int) {
            server.default_reply(prints, {status, R"({"error":"no"})"});
        };
    };
    const std::vector<Case> cases{
        {"a second page that repeats the first",
         [](Server& server, const std::string& prints, int id) {
             // The service claims two pages but answers each request for the list with this same
             // page, so the second brings sheet 100 again.
             Json page = page_of({print(id, 1)});
             page["totalPages"] = 2;
             server.default_reply(prints, {200, page.dump()});
         },
         "Unexpected CORVANTA pagination. Watching stopped safely."},
        {"a file on a private address", with_file("https://private.example.test/sheet.png"),
         "Sheet download host must resolve to a public address."},
        {"a file that redirects",
         with_file("https://files.example.test/redirect/https://files.example.test/sheet.png"),
         "Sheet link unavailable or expired. It will be refreshed."},
        {"a detail that disagrees with the list",
         [&listing](Server& server, const std::string& prints, int id) {
             // Lists the sound sheet first and then overrides the detail alone, with 5 copies
             // against 1.
             listing(server, prints, print(id, 1));
             server.default_reply(prints + "/" + std::to_string(id), {200, print(id, 5).dump()});
         },
         "Sheet metadata changed. Stop and review it."},
        {"an immutable field changed between polls",
         [&listing](Server& server, const std::string& prints, int id) {
             // The first poll, answered once, brings the sheet into the journal with a file that
             // cannot be fetched, so it stays unprinted. The next poll gives the same id with
             // another createdAt.
             Json first = print(id, 1);
             first["fileUrl"] = "https://files.example.test/missing";
             server.reply(prints, {200, page_of({first}).dump()});
             Json changed = print(id, 1);
             changed["createdAt"] = "2026-03-04T05:06:07Z";
             listing(server, prints, changed);
         },
         "Server changed an immutable sheet ID. Watching paused for review."},
        {"403", answering(403), "This account cannot access these CORVANTA events."},
        {"404", answering(404), "Event or sheet is unavailable to this account."},
        {"500", answering(500), "CORVANTA event request failed (HTTP 500)."},
        {"no answer",
         [](Server& server, const std::string& prints, int) {
             server.default_reply(prints, {200, "", {}, 0, true});
         },
         "CORVANTA is unreachable. Reconnect to continue."},
        // Last: the session belongs to another account afterwards.
        {"another account after a 401",
         [&listing](Server& server, const std::string& prints, int id) {
             listing(server, prints, print(id, 1));
             // The 401 makes the host look at its session again, and the account it then finds is
             // 8 and not the 7 the run was started for.
             server.reply(prints, {401, R"({"error":"expired"})"});
             server.default_reply("/api/v1/me",
                                  {200, R"({"id":8,"name":"Bo","email":"b@e.test"})"});
         },
         "Account changed. Stop watching and choose an event again.", true},
    };
    auto& server = rig.server();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& bad = cases[i];
        SCOPED_TRACE(bad.name);
        // Each case has its own event and sheet id, so no answer or journal item of an earlier
        // case can satisfy or spoil a later one.
        const std::string event = "bad-" + std::to_string(i);
        const std::string prints = "/api/v1/events/" + event + "/prints";
        const int id = 100 + static_cast<int>(i);
        // The start is answered against a sound service; the case's script comes after it.
        listing(server, prints, print(id, 1));
        ASSERT_EQ(start({{"eventIds", {event}}, {"presetIds", {"photo"}}}),
                  (Json{{"ok", nullptr}}));
        bad.script(server, prints, id);
        std::set<std::string> shown;
        Json seen;
        const auto answered = [&] {
            seen = view();
            for (const Json& state : seen["eventStates"]) {
                if (state["error"].is_string())
                    shown.insert(state["error"].get<std::string>());
            }
            // A case that ends the run waits for that end, the others for their text. They keep
            // watching, so they are stopped below.
            return bad.ends_run ? seen["running"] == false : shown.contains(bad.text);
        };
        EXPECT_TRUE(wait_until(answered, std::chrono::seconds(120))) << seen.dump();
        stop();
        // An error shown on one event must not turn into an error of the run.
        if (bad.ends_run)
            EXPECT_EQ(seen["error"], bad.text);
        else
            EXPECT_EQ(seen["error"], nullptr);
        for (const Json& item : seen["items"])
            EXPECT_NE(item["status"], "submitted") << item.dump();
    }
    // Checked once after all cases, so it covers every run of the test.
    EXPECT_TRUE(received::jobs(test_printers::photo).empty());
    for (const Json& entry : server.log())
        EXPECT_NE(entry["method"], "PATCH") << entry["path"];
}

// One event's rows as the service may answer them: a sheet not printed prints once; one the page
// already marks printed is never read; one whose detail says printed (printed at another station
// between the poll and the download) is left queued. The event's other sheets print all the same.
TEST_F(WatchRoad, SheetsTheServiceReportsAsPrintedAreNeitherPrintedNorAcknowledged) {
    // What the page says and what the detail says are set separately, since the print can be
    // reported between the two requests. `prints` is the expected outcome.
    struct Row {
        int id;
        bool printed_in_page;
        bool printed_in_detail;
        bool prints;
    };
    const std::vector<Row> rows{{31, false, true, false},
                                {32, true, true, false},
                                {33, false, false, true},
                                {34, false, false, true}};
    auto& server = rig.server();
    std::vector<Json> listed;
    for (const Row& row : rows) {
        Json sheet = print(row.id, 1);
        // Every sheet gets its own file path, so the file host's log tells which of them were
        // downloaded.
        sheet["fileUrl"] = "https://files.example.test/slow/0/s" + std::to_string(row.id);
        sheet["isPrinted"] = row.printed_in_page;
        // The page's copy is taken before the flag is changed for the detail.
        listed.push_back(sheet);
        sheet["isPrinted"] = row.printed_in_detail;
        server.default_reply("/api/v1/events/ev-1/prints/" + std::to_string(row.id),
                             {200, sheet.dump()});
    }
    server.default_reply("/api/v1/events/ev-1/prints", {200, page_of(listed).dump()});
    ASSERT_EQ(start({{"eventIds", {"ev-1"}}, {"presetIds", {"photo"}}}), (Json{{"ok", nullptr}}));
    // Sheets 33 and 34 are the two that can be acknowledged.
    const Json done = view_when_done(2);
    // A cycle more, in which nothing may change.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    stop();
    ASSERT_EQ(done["error"], nullptr) << done.dump();

    EXPECT_EQ(received::jobs(test_printers::photo).size(), 2u);
    Result<live_events::Journal> journal = live_events::Journal::load(printing());
    ASSERT_TRUE(journal) << journal.error();
    // The pointers refer to items inside `journal`, which has to stay unchanged while the map is
    // used.
    std::map<std::string, const live_events::Item*> items;
    for (const live_events::Item& item : journal->items)
        items[item.sheet.id] = &item;
    for (const Row& row : rows) {
        const std::string id = std::to_string(row.id);
        SCOPED_TRACE("sheet " + id);
        EXPECT_EQ(patches_of("ev-1", row.id), row.prints ? 1 : 0);
        // A sheet the page marks as printed never becomes an item, and its detail is not even
        // requested.
        if (row.printed_in_page) {
            EXPECT_EQ(items.count(id), 0u);
            EXPECT_TRUE(server.requests_to("/api/v1/events/ev-1/prints/" + id).empty());
            continue;
        }
        ASSERT_EQ(items.count(id), 1u);
        // Sheet 31 was taken in from the page as unprinted, so it remains as a queued item whose
        // message gives the reason.
        EXPECT_EQ(items[id]->status, row.prints ? "submitted" : "queued");
        EXPECT_EQ(items[id]->acknowledged, row.prints);
        if (!row.prints) {
            EXPECT_EQ(items[id]->message, live_events::not_listed_message);
        }
    }
    for (const live_events::PrintAttempt& attempt : journal->attempts)
        EXPECT_NE(attempt.sheet.id, "31");
    // The page already ruled out sheet 32, so its file must not have been fetched either.
    for (const Json& request : files_->requests())
        EXPECT_NE(request["path"], "/slow/0/s32");
}

// Every acknowledgement answered 401 while reading works: the one refresh the gateway makes, then
// the run ends with the session's text; the next run acknowledges the sheet, a 500 on the way
// retried in the cycle after, and nothing is printed twice.
TEST_F(WatchRoad, AnAcknowledgementRefusedForTheSessionEndsTheRunAfterOneRefresh) {
    auto& server = rig.server();
    // The method is part of the key, so the reads of the same path keep their good answers and
    // only the acknowledgement is refused.
    const auto patch_path = [](int id) {
        return "PATCH /api/v1/events/ev-1/prints/" + std::to_string(id);
    };
    for (const int id : {11, 12, 13})
        server.default_reply(patch_path(id), {401, R"({"error":"expired"})"});
    const Json one_event = {{"eventIds", {"ev-1"}}, {"presetIds", {"photo"}}};
    ASSERT_EQ(start(one_event), (Json{{"ok", nullptr}}));
    Json seen;
    const bool ended = wait_until(
        [&] {
            seen = view();
            return seen["running"] == false;
        },
        std::chrono::seconds(90));
    // Copied as soon as the run is over, so it holds what this run sent.
    const Json log = server.log();
    // Stops the run before the assertion that would leave the test.
    if (!ended)
        stop();
    ASSERT_TRUE(ended) << seen.dump();
    EXPECT_EQ(seen["error"], "Your session has expired. Sign in again.");
    // The run ended on the first sheet's acknowledgement, before a second sheet was printed.
    EXPECT_EQ(received::jobs(test_printers::photo).size(), 1u);
    // A negative value means that no acknowledgement has been seen yet.
    double first_patch = -1;
    int refreshes_after = 0;
    for (const Json& entry : log) {
        if (entry["method"] == "PATCH" && first_patch < 0)
            first_patch = entry["start"].get<double>();
        // Refreshes before the first acknowledgement belong to ordinary reading or signing in and
        // are not counted.
        if (first_patch >= 0 && entry["path"] == "/api/oauth/token")
            ++refreshes_after;
    }
    ASSERT_GE(first_patch, 0);
    EXPECT_LE(refreshes_after, 1);
    Result<live_events::Journal> journal = live_events::Journal::load(printing());
    ASSERT_TRUE(journal) << journal.error();
    ASSERT_EQ(journal->attempts.size(), 1u);
    // The print and its acknowledgement are recorded separately. This pair of values lets the next
    // run acknowledge the sheet without printing it again.
    EXPECT_EQ(journal->items[0].status, "submitted");
    EXPECT_FALSE(journal->items[0].acknowledged);

    for (const auto& [event, id, copies] : kSheets) {
        if (event == "ev-1")
            server.default_reply(patch_path(id), {200, print(id, copies).dump()});
    }
    // Used once, before the 200 that is now the default for this path.
    server.reply(patch_path(11), {500, R"({"error":"boom"})"});
    // The log still holds the refused requests of the first run, so the second run is measured by
    // the difference.
    const int patched_before = patches_of("ev-1", 11);
    ASSERT_EQ(start(one_event), (Json{{"ok", nullptr}}));
    const Json done = view_when_done(3);
    stop();
    ASSERT_EQ(done["error"], nullptr) << done.dump();
    // The 500, then the acknowledgement.
    EXPECT_EQ(patches_of("ev-1", 11) - patched_before, 2);
    EXPECT_EQ(patches_of("ev-1", 12), 1);
    EXPECT_EQ(patches_of("ev-1", 13), 1);
    // One job from the first run and two from the second; a second print of sheet 11 would make
    // four.
    EXPECT_EQ(received::jobs(test_printers::photo).size(), 3u);
    for (const Json& item : done["items"])
        EXPECT_EQ(item["acknowledged"], true) << item.dump();
}

// An exit while the watcher waits on a silent host ends the process at once, so that the data
// folder is free for the next start, whose run prints the sheet once.
TEST_F(WatchRoad, AnExitDuringAStalledTransferIsPromptAndTheSheetPrintsOnceNextRun) {
    // `stall` makes the service or the file host keep silent, `stalled` tells that the request has
    // arrived there, and `mend` restores a working answer for the next run.
    struct Case {
        std::string name;
        std::string event;
        int id;
        std::function<void(Json& detail)> stall;
        std::function<bool()> stalled;
        std::function<void(Json& detail)> mend;
    };
    auto& server = rig.server();
    const auto detail_path = [](const std::string& event, int id) {
        return "/api/v1/events/" + event + "/prints/" + std::to_string(id);
    };
    // The first case stalls the download of the file, the second the detail request before it.
    // Both delays are 60 seconds, far longer than the time allowed for the exit.
    const std::vector<Case> cases{
        {"a stalled sheet download", "stall-1", 51,
         [](Json& detail) { detail["fileUrl"] = "https://files.example.test/slow/60/s51"; },
         [this] {
             for (const Json& request : files_->requests())
                 if (request["path"] == "/slow/60/s51")
                     return true;
             return false;
         },
         [](Json& detail) { detail["fileUrl"] = "https://files.example.test/sheet.png"; }},
        {"a stalled events request", "stall-2", 52,
         [&server, detail_path](Json& detail) {
             server.default_reply("GET " + detail_path("stall-2", 52),
                                  {200, detail.dump(), {}, 60});
         },
         [&server, detail_path] { return !server.requests_to(detail_path("stall-2", 52)).empty(); },
         [&server, detail_path](Json& detail) {
             server.default_reply("GET " + detail_path("stall-2", 52), {200, detail.dump()});
         }},
    };
    // The printer keeps the jobs of the first case, so the expected count grows by one with each
    // case.
    std::size_t printed = 0;
    for (const Case& stall : cases) {
        SCOPED_TRACE(stall.name);
        const Json run = {{"eventIds", {stall.event}}, {"presetIds", {"photo"}}};
        Json detail = print(stall.id, 1);
        // The page is taken before the detail is changed. A file address that differs from the
        // list's does not count as changed metadata, so the run goes on to the stalled download.
        server.default_reply("/api/v1/events/" + stall.event + "/prints",
                             {200, page_of({detail}).dump()});
        stall.stall(detail);
        // This reply is for the path with any method. In the second case the one set for GET must
        // win over it, or the request would not stall.
        server.default_reply(detail_path(stall.event, stall.id), {200, detail.dump()});
        ASSERT_EQ(start(run), (Json{{"ok", nullptr}}));
        // The host is closed only once the request is known to be waiting; an earlier close would
        // test an idle exit.
        ASSERT_TRUE(wait_until(stall.stalled, std::chrono::seconds(60)));

        const auto closing = std::chrono::steady_clock::now();
        // Closing its input is the ordinary way to end the host, unlike the kill in the test
        // above, so the exit code must be 0.
        host->host().close_input();
        EXPECT_EQ(host->host().wait(), 0);
        // Five seconds are far less than the 60 of the stall, so the exit cannot have waited for
        // the transfer.
        EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(5));
        host.reset();
        stall.mend(detail);
        server.default_reply(detail_path(stall.event, stall.id), {200, detail.dump()});
        host = rig.start_host();
        // A real run's state needs the lease, so this answer shows that the closed process let go
        // of it.
        EXPECT_TRUE(host->call("live_events_state", {{"simulate", false}}).contains("ok"));

        ASSERT_EQ(start(run), (Json{{"ok", nullptr}}));
        Json done;
        // Looks for the sheet of this case's event. A count over the journal would include the
        // sheet acknowledged in the first case.
        const auto acknowledged = [&] {
            done = view();
            for (const Json& item : done["items"]) {
                if (item["eventId"] == stall.event && item["acknowledged"] == true)
                    return true;
            }
            return done["running"] == false;
        };
        EXPECT_TRUE(wait_until(acknowledged, std::chrono::seconds(60)));
        stop();
        ASSERT_EQ(done["error"], nullptr) << done.dump();
        // Exactly one more job than before: the interrupted run printed nothing and the new one
        // printed the sheet once.
        EXPECT_EQ(received::jobs(test_printers::photo).size(), ++printed);
        EXPECT_EQ(patches_of(stall.event, stall.id), 1);
    }
}

}  // namespace
