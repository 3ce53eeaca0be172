// The watcher against a scripted service and printer: fair order over events and the group, one
// print per sheet with its acknowledgement after it, sheets the service no longer lists left
// alone, and every way a run ends with its journal telling what happened.
#include "live_events/watcher.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "live_events/intake.hpp"
#include "live_events/lease.hpp"
#include "support/await_task.hpp"
#include "support/file_content.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using live_events::Journal;
using live_events::Sheet;

// The file name follows from the id, so sheet("11", 2) is named sheet-11.pdf and asks for two
// copies. Two calls with the same arguments give equal descriptions, which lets a fetched sheet
// match the listed one.
Sheet sheet(const std::string& id, std::uint32_t copies = 1) {
    return {id, "sheet-" + id + ".pdf", "", 0, copies, "2026-01-02T03:04:05Z", true};
}

// The id is part of the bytes, so two sheets never share content, while repeated downloads of one
// sheet are identical unless a test overrides them in contents.
std::string pdf_of(const std::string& id) {
    return "%PDF-1.4\n% sheet " + id + "\n%%EOF\n";
}

// What the service lists, in order: a sheet leaves its event's list once acknowledged.
class FakeService final : public live_events::WatchService {
  public:
    explicit FakeService(fs::path files) : files_(std::move(files)) {}

    bool has_account() const override { return true; }

    // The hook runs before the list is read, so a change it makes to ready already shows in this
    // same poll. The poll is counted and logged before an error is looked up, so failed polls
    // count too.
    platform::Task<Result<std::vector<Sheet>>> sheets(std::string event_id) override {
        // Counts from 1 for each event. The counter outlives a run, so a test with a second run
        // has to add to the value already reached.
        const int poll = ++polls[event_id];
        if (before_poll)
            before_poll(event_id, poll);
        log.push_back("poll " + event_id);
        if (const auto error = poll_errors.find(event_id); error != poll_errors.end())
            co_return fail(error->second);
        // An event without an entry gets an empty list here, which is a successful poll and not an
        // error.
        co_return ready[event_id];
    }

    // The call is logged before it can fail, so refused acknowledgements appear in the log as well
    // and retries can be counted.
    platform::Task<Status> acknowledge(std::string event_id, std::string sheet_id) override {
        log.push_back("ack " + event_id + "/" + sheet_id);
        if (after_ack)
            after_ack(log.back());
        // A refusal returns before the sheet is removed, so the service goes on listing it in
        // later polls.
        if (ack_error)
            co_return fail(*ack_error);
        std::erase_if(ready[event_id], [&](const Sheet& s) { return s.id == sheet_id; });
        co_return Status{};
    }

    // Writes the download to a file of its own and describes it. A fetch error returns before
    // anything is written, but after the log line and the hook.
    platform::Task<Result<live_events::LocalSheet>> fetch(std::string event_id,
                                                          std::string sheet_id) override {
        log.push_back("fetch " + event_id + "/" + sheet_id);
        if (after_fetch)
            after_fetch(log.back());
        if (const auto error = fetch_errors.find(sheet_id); error != fetch_errors.end())
            co_return fail(error->second);
        // The description is settled in three steps, the later ones winning: a default with one
        // copy, then the sheet as listed with its real copy count, then an entry in descriptions
        // that lets a test make the download disagree with the list.
        Sheet described = sheet(sheet_id);
        for (const Sheet& listed : ready[event_id])
            if (listed.id == sheet_id)
                described = listed;
        if (const auto changed = descriptions.find(sheet_id); changed != descriptions.end())
            described = changed->second;
        // The event id is in the name, so equal sheet ids in two events do not overwrite each
        // other. The name differs from what spool() gives, so a print line shows which of the two
        // files reached the printer.
        const fs::path file = files_ / (event_id + "-" + sheet_id + ".pdf");
        const auto bytes = contents.find(sheet_id);
        testing_support::write_file(file,
                                    bytes != contents.end() ? bytes->second : pdf_of(sheet_id));
        co_return live_events::LocalSheet{described, file, printed_at_service.contains(sheet_id)};
    }

    // Keyed by event id, as are poll_errors and polls. The maps for fetch errors, descriptions and
    // contents are keyed by sheet id alone, so an entry there applies to that id in any event.
    std::map<std::string, std::vector<Sheet>> ready;
    std::map<std::string, std::string> poll_errors;
    std::map<std::string, std::string> fetch_errors;
    std::map<std::string, Sheet> descriptions;
    std::map<std::string, std::string> contents;
    std::set<std::string> printed_at_service;  // sheets whose download says they are printed
    std::optional<std::string> ack_error;
    std::map<std::string, int> polls;
    std::function<void(const std::string&, int)> before_poll;
    std::function<void(const std::string&)> after_ack;
    std::function<void(const std::string&)> after_fetch;
    // The printer writes to this same list, which is what makes the order of prints and
    // acknowledgements comparable.
    std::vector<std::string> log;

  private:
    fs::path files_;
};

// Splits a print in two as the interface asks: prepare can refuse and logs nothing, and submit
// writes the print line. A print line in the log therefore means a submission was really made.
class FakePrinter final : public live_events::SheetPrinter {
    class Print final : public live_events::PreparedPrint {
      public:
        Print(FakePrinter& owner, std::string what) : owner_(owner), what_(std::move(what)) {}
        // The line is logged before the hook runs, and the answer is given after it, so a stop
        // asked for in during_print arrives while the print is still in progress.
        platform::Task<bool> submit() override {
            owner_.log->push_back("print " + what_);
            if (owner_.during_print)
                owner_.during_print();
            co_return owner_.confirm;
        }

      private:
        // A reference, so a prepared print must not outlive the printer that made it.
        FakePrinter& owner_;
        std::string what_;
    };

  public:
    explicit FakePrinter(std::vector<std::string>& shared_log) : log(&shared_log) {}

    platform::Task<Result<std::unique_ptr<live_events::PreparedPrint>>> prepare(
        state::StoredPreset preset, fs::path file, std::uint32_t copies,
        bool allow_margin_clipping) override {
        const std::string what = preset.preset.id + " " + file.filename().string() + " x" +
                                 std::to_string(copies) + (allow_margin_clipping ? " clip" : "");
        if (const auto refused = refusals.find(preset.preset.id); refused != refusals.end())
            co_return fail(refused->second);
        co_return std::unique_ptr<live_events::PreparedPrint>(std::make_unique<Print>(*this, what));
    }

    // Points into the service's log, so the service must live as long as the printer is used.
    std::vector<std::string>* log;
    std::map<std::string, std::string> refusals;
    // False makes submit report a print that was not confirmed, which differs from a refusal in
    // prepare: the submission has already happened.
    bool confirm = true;
    std::function<void()> during_print;
};

// Each field carries the id, so messages can be checked for the right printer: preset B prints on
// Queue B.
state::StoredPreset preset(const std::string& id) {
    state::StoredPreset stored;
    stored.preset.id = id;
    stored.preset.name = "Preset " + id;
    stored.preset.printer_id = "printer-" + id;
    stored.preset.printer_name = "Queue " + id;
    stored.snapshot_id = "snap-" + id;
    return stored;
}

// Holds everything a run needs. A test sets up the events and presets with configure, scripts the
// fakes, calls run and then reads the result from the saved journal, the shared log and the
// runtime's view.
class Watcher : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(root());
        fs::create_directories(files.path());
        service = std::make_shared<FakeService>(files.path());
        printer = std::make_shared<FakePrinter>(service->log);
        configure({"ev-1", "ev-2"}, {"A", "B"}, true);
    }

    fs::path root() const { return folder.path() / "printing"; }

    // Sets the events, the preset group and the journal's config together so that they agree. Both
    // lists must have at least one entry, because the first of each is read.
    void configure(std::vector<std::string> event_ids, std::vector<std::string> preset_ids,
                   bool include_existing, bool simulate = false) {
        events = std::move(event_ids);
        group.clear();
        for (const std::string& id : preset_ids)
            group.push_back(preset(id));
        // Starts from a fresh config, so a test that wants another turn has to set next after this
        // call. Items already in the journal stay.
        journal.config.emplace();
        journal.config->event = events.front();
        journal.config->event_list = events;
        journal.config->include_existing = include_existing;
        journal.config->preset = preset_ids.front();
        journal.config->presets = preset_ids;
        journal.config->simulate = simulate;
        this->simulate = simulate;
    }

    // Stops once `line` has been logged `times` times.
    std::function<void(const std::string&)> stop_on(const std::string& line, int times) {
        // The count lives in the lambda, hence mutable, and goes on for as long as the hook is
        // installed. Only matching lines raise it, since the comparison comes first.
        return [this, line, times, seen = 0](const std::string& logged) mutable {
            if (logged == line && ++seen == times)
                runtime->request_stop();
        };
    }

    // Stops once the first event has been polled `cycles` + 1 times.
    void stop_after(int cycles) {
        // The first event is copied when this is called, so configure has to come before it. With
        // 4 cycles the stop is asked for at the fifth poll, counted over all runs of the test.
        service->before_poll = [this, cycles, first = events.front()](const std::string& event,
                                                                      int poll) {
            if (event == first && poll > cycles)
                runtime->request_stop();
        };
    }

    // Runs the watcher to its end on the test's thread. The view is rebuilt with one state per
    // event, so errors from an earlier run are gone, and a stop left over from that run is
    // cleared, or the new one would end at once.
    Status run() {
        live_events::View view;
        view.running = true;
        view.event_ids = events;
        for (const std::string& event : events)
            view.event_states.push_back({event, std::nullopt, std::nullopt});
        runtime->set_view(view);
        runtime->clear_stop();
        return testing_support::await_task(
            async, live_events::run(watch_run(std::chrono::milliseconds(1))));
    }

    live_events::WatchRun watch_run(std::chrono::milliseconds tick) const {
        return {.service = service,
                .printer = simulate ? nullptr : printer,
                .group = group,
                .journal = journal,
                .root = root(),
                .backend_lock = backend_lock,
                .pool = pool,
                .runtime = runtime,
                .events = events,
                .simulate = simulate,
                .tick = tick};
    }

    // Reads the journal back from disk, so the tests check what a restart would find and not what
    // the run held in memory.
    Journal saved() const { return *Journal::load(root()); }

    std::vector<std::string> log_of(std::string_view kind) const {
        std::vector<std::string> found;
        for (const std::string& line : service->log)
            if (line.starts_with(kind))
                found.push_back(line);
        return found;
    }

    // Gives nothing both for an event without an error and for an event the view does not have.
    std::optional<std::string> event_error(const std::string& event) const {
        for (const live_events::EventState& state : runtime->view().event_states)
            if (state.event_id == event)
                return state.error;
        return std::nullopt;
    }

    // Looks for the event and sheet id together, as sheet ids may repeat between events. The
    // result refers into the journal passed in, so a temporary one is good only within the same
    // expression. A missing item throws, which fails the test.
    const live_events::Item& item(const Journal& from, const std::string& event,
                                  const std::string& id) const {
        for (const live_events::Item& found : from.items)
            if (found.event_id == event && found.sheet.id == id)
                return found;
        throw std::runtime_error("no item " + event + "/" + id);
    }

    std::string spool(const std::string& event, const std::string& id) const {
        return live_events::key(event, id) + ".pdf";
    }

    testing_support::TempFolder folder;
    testing_support::TempFolder files;
    platform::AsyncRuntime async;
    // Whose blocking pool reads and spools the sheets.
    std::shared_ptr<platform::AsyncRuntime> pool = std::make_shared<platform::AsyncRuntime>(1, 2);
    std::shared_ptr<live_events::Runtime> runtime = std::make_shared<live_events::Runtime>();
    std::shared_ptr<platform::AsyncLock> backend_lock = std::make_shared<platform::AsyncLock>();
    std::shared_ptr<FakeService> service;
    std::shared_ptr<FakePrinter> printer;
    std::vector<std::string> events;
    std::vector<state::StoredPreset> group;
    Journal journal;
    bool simulate = false;
};

TEST_F(Watcher, EachSheetPrintsOnceInFairOrderAndIsAcknowledgedAfterItsPrint) {
    service->ready["ev-1"] = {sheet("11", 2), sheet("12"), sheet("13")};
    service->ready["ev-2"] = {sheet("21"), sheet("22", 3), sheet("23")};
    // Four cycles must be enough for all six prints and their acknowledgements. The last
    // acknowledgements need a cycle of their own after the third pair of prints.
    stop_after(4);
    ASSERT_TRUE(run());

    // Events and presets both alternate, and with two of each ev-1 lands on A and ev-2 on B every
    // time.
    EXPECT_EQ(
        log_of("print"),
        (std::vector<std::string>{
            "print A " + spool("ev-1", "11") + " x2", "print B " + spool("ev-2", "21") + " x1",
            "print A " + spool("ev-1", "12") + " x1", "print B " + spool("ev-2", "22") + " x3",
            "print A " + spool("ev-1", "13") + " x1", "print B " + spool("ev-2", "23") + " x1"}));
    // Each acknowledgement comes once, in the cycle after its print.
    for (const std::string id :
         {"ev-1/11", "ev-2/21", "ev-1/12", "ev-2/22", "ev-1/13", "ev-2/23"}) {
        const auto& log = service->log;
        const auto printed = std::find_if(log.begin(), log.end(), [&](const std::string& line) {
            // Splits "ev-1/11" into "ev-1" and "11", which relies on event ids of four characters.
            return line.starts_with("print") &&
                   line.find(spool(id.substr(0, 4), id.substr(5))) != std::string::npos;
        });
        const auto acked = std::find(log.begin(), log.end(), "ack " + id);
        ASSERT_NE(acked, log.end()) << id;
        // If the print is missing, printed is the end of the log, which is not before acked, so
        // this check fails then as well.
        EXPECT_LT(printed, acked) << id;
        EXPECT_EQ(std::count(log.begin(), log.end(), "ack " + id), 1) << id;
    }
    const Journal after = saved();
    ASSERT_EQ(after.items.size(), 6u);
    for (const live_events::Item& done : after.items) {
        EXPECT_EQ(done.status, "submitted") << done.sheet.id;
        EXPECT_TRUE(done.acknowledged) << done.sheet.id;
        EXPECT_EQ(done.message, live_events::acknowledged_message);
    }
    ASSERT_EQ(after.attempts.size(), 6u);
    for (const live_events::PrintAttempt& attempt : after.attempts) {
        EXPECT_EQ(attempt.status, "submitted");
        EXPECT_TRUE(attempt.acknowledged);
    }
    // Six prints over two presets bring the turn back to the start: 6 mod 2 is 0.
    EXPECT_EQ(after.config->next, 0u);
    EXPECT_EQ(after.config->last_event, "ev-2");
    EXPECT_EQ(runtime->view().items.size(), 6u);
}

TEST_F(Watcher, TheFirstPollIsSkippedWithoutExistingSheetsAndALaterSheetPrints) {
    configure({"ev-1"}, {"A"}, false);
    service->ready["ev-1"] = {sheet("1"), sheet("2")};
    // Sheet 3 joins the list during the second poll, after the first one has marked what was
    // already there. The stop comes at the fourth poll, which leaves two cycles to print it.
    service->before_poll = [this](const std::string&, int poll) {
        if (poll == 2)
            service->ready["ev-1"].push_back(sheet("3"));
        if (poll > 3)
            runtime->request_stop();
    };
    ASSERT_TRUE(run());
    EXPECT_EQ(log_of("print"), (std::vector<std::string>{"print A " + spool("ev-1", "3") + " x1"}));
    const Journal after = saved();
    EXPECT_EQ(item(after, "ev-1", "1").status, "skipped");
    EXPECT_EQ(item(after, "ev-1", "2").status, "skipped");
    EXPECT_EQ(item(after, "ev-1", "3").status, "submitted");
}

TEST_F(Watcher, AQueuedSheetTheServiceNoLongerListsIsNotPrinted) {
    configure({"ev-1"}, {"A"}, true);
    // Queued long ago, then printed at another station: the service lists only sheet 2.
    ASSERT_TRUE(journal.ingest("ev-1", {sheet("1")}, "Preset A", false));
    journal.watched.push_back("ev-1");
    service->ready["ev-1"] = {sheet("2")};
    stop_after(2);
    ASSERT_TRUE(run());
    EXPECT_EQ(log_of("print"), (std::vector<std::string>{"print A " + spool("ev-1", "2") + " x1"}));
    EXPECT_EQ(log_of("fetch"), (std::vector<std::string>{"fetch ev-1/2"}));
    const Journal after = saved();
    // The sheet is neither dropped nor marked failed. It stays queued, with a message that tells
    // why it was not printed.
    EXPECT_EQ(item(after, "ev-1", "1").status, "queued");
    EXPECT_EQ(item(after, "ev-1", "1").message, live_events::not_listed_message);
}

TEST_F(Watcher, ASheetDescribedAsPrintedAtItsDownloadIsLeftQueuedAndNotAcknowledged) {
    service->ready["ev-1"] = {sheet("1"), sheet("3")};
    service->ready["ev-2"] = {sheet("2")};
    // Printed at another station between the poll and the download.
    service->printed_at_service = {"1"};
    stop_after(3);
    ASSERT_TRUE(run());
    // The service still lists it, but it is not fetched again and the event's next sheet prints.
    EXPECT_EQ(log_of("fetch"),
              (std::vector<std::string>{"fetch ev-1/1", "fetch ev-2/2", "fetch ev-1/3"}));
    // The sheet left alone does not use up a turn: A goes to sheet 2 and B to sheet 3, as if sheet
    // 1 had never been tried.
    EXPECT_EQ(log_of("print"), (std::vector<std::string>{"print A " + spool("ev-2", "2") + " x1",
                                                         "print B " + spool("ev-1", "3") + " x1"}));
    EXPECT_EQ(log_of("ack"), (std::vector<std::string>{"ack ev-2/2", "ack ev-1/3"}));
    const Journal after = saved();
    EXPECT_EQ(item(after, "ev-1", "1").status, "queued");
    EXPECT_EQ(item(after, "ev-1", "1").message, live_events::not_listed_message);
    // No trace of the download is kept: neither a hash in the journal nor a file in the spool.
    EXPECT_FALSE(item(after, "ev-1", "1").download_sha256.has_value());
    EXPECT_FALSE(fs::exists(root() / "event-spool" / spool("ev-1", "1")));
    EXPECT_EQ(item(after, "ev-1", "3").status, "submitted");
    EXPECT_EQ(after.attempts.size(), 2u);
}

TEST_F(Watcher, AnAcknowledgementRefusedForTheSessionEndsTheRunAndPrintsNothingAgain) {
    configure({"ev-1"}, {"A"}, true);
    service->ready["ev-1"] = {sheet("1"), sheet("2")};
    service->ack_error = "Your session has expired. Sign in again.";
    const Status ended = run();
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error(), "Your session has expired. Sign in again.");
    // The first sheet's print, then its refused acknowledgement in the next cycle, and no more.
    EXPECT_EQ(log_of("print"), (std::vector<std::string>{"print A " + spool("ev-1", "1") + " x1"}));
    EXPECT_EQ(log_of("ack"), (std::vector<std::string>{"ack ev-1/1"}));
    const Journal after = saved();
    EXPECT_EQ(item(after, "ev-1", "1").status, "submitted");
    EXPECT_FALSE(item(after, "ev-1", "1").acknowledged);
    EXPECT_EQ(item(after, "ev-1", "2").status, "queued");

    // The next run acknowledges it once the session works again, and prints the other sheet.
    journal = after;
    service->ack_error.reset();
    service->log.clear();
    // The poll counter still holds the first run's polls, so they are added to get two full cycles
    // in this run.
    stop_after(service->polls["ev-1"] + 2);
    ASSERT_TRUE(run());
    EXPECT_EQ(log_of("ack"), (std::vector<std::string>{"ack ev-1/1", "ack ev-1/2"}));
    EXPECT_EQ(log_of("print"), (std::vector<std::string>{"print A " + spool("ev-1", "2") + " x1"}));
    EXPECT_TRUE(item(saved(), "ev-1", "1").acknowledged);
}

TEST_F(Watcher, AnUnconfirmedPrintEndsTheRunAndIsNeverSubmittedAgain) {
    configure({"ev-1"}, {"A", "B"}, true);
    service->ready["ev-1"] = {sheet("1"), sheet("2")};
    printer->confirm = false;
    const Status ended = run();
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error(), live_events::unconfirmed_stop_text);
    Journal after = saved();
    EXPECT_EQ(item(after, "ev-1", "1").status, "uncertain");
    EXPECT_EQ(item(after, "ev-1", "1").message, live_events::uncertain_message);
    ASSERT_EQ(after.attempts.size(), 1u);
    EXPECT_EQ(after.attempts[0].status, "uncertain");
    // The turn moves on although the print is uncertain, so the next sheet goes to B.
    EXPECT_EQ(after.config->next, 1u);
    EXPECT_EQ(runtime->view().items.back().status, "uncertain");

    // The next run gives the other sheet to the next printer and leaves the uncertain one alone.
    journal = after;
    printer->confirm = true;
    service->log.clear();
    stop_after(service->polls["ev-1"] + 1);
    ASSERT_TRUE(run());
    EXPECT_EQ(log_of("print"), (std::vector<std::string>{"print B " + spool("ev-1", "2") + " x1"}));
    EXPECT_EQ(item(saved(), "ev-1", "1").status, "uncertain");
}

TEST_F(Watcher, ARefusedPreparationKeepsTheSheetQueuedForTheSameTurn) {
    configure({"ev-1"}, {"A", "B"}, true);
    // Index 1 is preset B, the one that refuses. It has to be set after configure, which makes a
    // new config.
    journal.config->next = 1;
    service->ready["ev-1"] = {sheet("1")};
    printer->refusals["B"] = "Cannot submit to Queue B: offline";
    const Status ended = run();
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error(),
              "Monitoring stopped. Check Queue B and restart; this sheet stays queued for the same "
              "turn. Cannot submit to Queue B: offline");
    const Journal after = saved();
    EXPECT_EQ(item(after, "ev-1", "1").status, "queued");
    EXPECT_EQ(item(after, "ev-1", "1").message,
              "Not sent to Queue B: Cannot submit to Queue B: offline");
    // Unlike an unconfirmed print, a refusal leaves the turn where it was, and since nothing was
    // submitted there is no attempt on record.
    EXPECT_EQ(after.config->next, 1u);
    EXPECT_TRUE(after.attempts.empty());
    EXPECT_TRUE(log_of("print").empty());
}

TEST_F(Watcher, AStopDuringAPrintLetsItFinishAndJournalsIt) {
    service->ready["ev-1"] = {sheet("1")};
    service->ready["ev-2"] = {sheet("2")};
    // The stop is requested inside submit, before the printer has answered. The print must still
    // be recorded as submitted, while the sheet of ev-2 is not started.
    printer->during_print = [this] { runtime->request_stop(); };
    ASSERT_TRUE(run());
    EXPECT_EQ(log_of("print").size(), 1u);
    const Journal after = saved();
    EXPECT_EQ(item(after, "ev-1", "1").status, "submitted");
    EXPECT_EQ(item(after, "ev-2", "2").status, "queued");
    EXPECT_EQ(after.attempts.size(), 1u);
}

TEST_F(Watcher, AStopDuringTheWaitEndsTheRunWithinATickAndKeepsTheError) {
    runtime->set_view({});
    platform::AsyncRuntime slow;
    // A long tick makes the wait visible: the stop has to be noticed at a tick and not at the end
    // of the whole wait.
    live_events::WatchRun watch = watch_run(std::chrono::milliseconds(250));
    auto future = testing_support::start_task(slow, live_events::run(std::move(watch)));
    // The first cycle has nothing to print; the watcher is waiting once it has polled both.
    while (service->polls["ev-2"] == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Goes past the first tick of 250 ms, yet stays well inside the three-second wait, so the stop
    // arrives in the middle of it.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    runtime->change_view([](live_events::View& view) { view.error = "earlier"; });
    const auto asked = std::chrono::steady_clock::now();
    runtime->request_stop();
    ASSERT_TRUE(testing_support::finished(future));
    // One tick at most, with room for a loaded machine; a whole wait is three seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1500));
    EXPECT_EQ(runtime->view().error, "earlier");
    // Still one poll, so the run ended from the wait without starting another cycle.
    EXPECT_EQ(service->polls["ev-1"], 1);
}

TEST_F(Watcher, PollErrorsShowOnTheirEventOrEndTheRunForTheAccount) {
    service->ready["ev-2"] = {sheet("2")};
    service->poll_errors["ev-1"] = "CORVANTA is unavailable (500).";
    stop_after(1);
    ASSERT_TRUE(run());
    EXPECT_EQ(event_error("ev-1"), "CORVANTA is unavailable (500).");
    EXPECT_EQ(event_error("ev-2"), std::nullopt);
    // The failed poll of ev-1 does not hold up ev-2, whose sheet prints and takes the first turn.
    EXPECT_EQ(log_of("print"), (std::vector<std::string>{"print A " + spool("ev-2", "2") + " x1"}));

    // These texts concern the account and not one event, so the run fails with the same text
    // instead of showing it on ev-1 and going on.
    for (const std::string text : {"Account changed. Stop and sign in again.",
                                   "Sign in to CORVANTA again.", "Your session expired."}) {
        service->poll_errors["ev-1"] = text;
        // Without this the old hook would ask for a stop at the very first poll, as the counter is
        // already past its limit, and the run could end for the wrong reason.
        service->before_poll = nullptr;
        const Status ended = run();
        ASSERT_FALSE(ended) << text;
        EXPECT_EQ(ended.error(), text);
    }
}

TEST_F(Watcher, ASheetThatFailsItsChecksIsNeverPrinted) {
    configure({"ev-1", "ev-2", "ev-3"}, {"A"}, true);
    // ev-1: the description changed; ev-2: the bytes changed after a first download; ev-3: the
    // download failed.
    service->ready["ev-1"] = {sheet("1")};
    Sheet renamed = sheet("1");
    renamed.file_name = "other.pdf";
    service->descriptions["1"] = renamed;
    service->ready["ev-2"] = {sheet("2")};
    ASSERT_TRUE(journal.ingest("ev-2", {sheet("2")}, "Preset A", false));
    // Stands for the hash of an earlier download. It has the length of a SHA-256 in hex but does
    // not match the bytes the fake serves for sheet 2.
    journal.items.back().download_sha256 = std::string(64, 'a');
    journal.watched = {"ev-2"};
    service->ready["ev-3"] = {sheet("3")};
    service->fetch_errors["3"] = "Sheet file is not on a public host.";
    // Waiting for the second fetch shows that a failed download is tried again and does not end
    // the run.
    service->after_fetch = stop_on("fetch ev-3/3", 2);
    ASSERT_TRUE(run());
    EXPECT_TRUE(log_of("print").empty());
    const Journal after = saved();
    EXPECT_EQ(item(after, "ev-1", "1").status, "queued");
    EXPECT_EQ(event_error("ev-1"), "Sheet metadata changed. Stop and review it.");
    // Changed bytes end in failed, whereas the changed description and the failed download leave
    // their sheets queued with the error shown on the event.
    EXPECT_EQ(item(after, "ev-2", "2").status, "failed");
    EXPECT_EQ(item(after, "ev-2", "2").message,
              "Downloaded sheet changed under the same ID. Review manually; not printed.");
    EXPECT_EQ(item(after, "ev-3", "3").status, "queued");
    EXPECT_EQ(event_error("ev-3"), "Sheet file is not on a public host.");
    EXPECT_FALSE(fs::exists(root() / "event-spool" / spool("ev-1", "1")));

    // The same failing call now carries a sign-in text, and that ends the run. The stop hook is
    // removed so that only the error can do it.
    service->fetch_errors["3"] = "Sign in to CORVANTA again.";
    service->after_fetch = nullptr;
    const Status ended = run();
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error(), "Sign in to CORVANTA again.");
}

TEST_F(Watcher, AFailedAcknowledgementIsShownAndRetriedEachCycle) {
    configure({"ev-1"}, {"A"}, true);
    service->ready["ev-1"] = {sheet("1")};
    service->ack_error = "CORVANTA is unavailable (503).";
    service->after_ack = stop_on("ack ev-1/1", 3);
    // This refusal does not concern the session, so the run goes on until the third
    // acknowledgement asks for a stop, and it ends without an error. The sheet is printed only
    // once in that time.
    ASSERT_TRUE(run());
    EXPECT_EQ(log_of("print").size(), 1u);
    EXPECT_EQ(log_of("ack"), (std::vector<std::string>{"ack ev-1/1", "ack ev-1/1", "ack ev-1/1"}));
    // The retry follows the poll, whose success would otherwise have cleared the text.
    EXPECT_EQ(event_error("ev-1"),
              "Local print recorded; server receipt pending. CORVANTA is unavailable (503).");
    const Journal after = saved();
    const live_events::Item& printed = item(after, "ev-1", "1");
    EXPECT_EQ(printed.status, "submitted");
    EXPECT_FALSE(printed.acknowledged);
}

TEST_F(Watcher, ADryRunContactsNoPrinterAndStillMovesTheTurn) {
    configure({"ev-1", "ev-2"}, {"A", "B"}, true, true);
    service->ready["ev-1"] = {sheet("1")};
    service->ready["ev-2"] = {sheet("2")};
    stop_after(2);
    ASSERT_TRUE(run());
    EXPECT_TRUE(log_of("print").empty());
    EXPECT_TRUE(log_of("ack").empty());
    const Journal after = saved();
    EXPECT_EQ(item(after, "ev-1", "1").status, "simulated");
    EXPECT_EQ(item(after, "ev-1", "1").message,
              "Download check only: valid PDF/PNG; no printer contacted and no server status "
              "changed.");
    EXPECT_EQ(item(after, "ev-1", "1").preset_id, "A");
    EXPECT_EQ(item(after, "ev-2", "2").preset_id, "B");
    // Two checked sheets over two presets move the turn from 0 to 1 and back to 0, just as real
    // prints would, though no attempt is recorded.
    EXPECT_EQ(after.config->next, 0u);
    EXPECT_EQ(after.config->last_event, "ev-2");
    EXPECT_TRUE(after.attempts.empty());
}

TEST_F(Watcher, TheTaskFreesTheLeaseBeforeItSaysWatchingEnded) {
    Result<platform::FileInstanceLock> lease = live_events::lease(root());
    ASSERT_TRUE(lease);
    // Set by hand because run() is not used here. The loop below waits for the task to clear it.
    runtime->change_view([](live_events::View& view) { view.running = true; });
    // Asked for before the task starts, so it ends without a single call to the service, which the
    // empty log confirms at the end.
    runtime->request_stop();
    live_events::WatchRun watch = watch_run(std::chrono::milliseconds(1));
    async.spawn(live_events::watch_task(
        std::move(watch), std::make_shared<platform::FileInstanceLock>(std::move(*lease))));
    // A limit, so that a task that never ends fails the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (runtime->running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_FALSE(runtime->running());
    // Taken as soon as running turns false. If the task cleared the flag before it let go of its
    // lease, this second lease could be refused.
    EXPECT_TRUE(live_events::lease(root()));
    EXPECT_TRUE(service->log.empty());
}

}  // namespace
