// kill -9 at every file step of one hot-folder file's road, as a table: the test host is ended by
// SIGKILL just before and just after each step (each journal save, the spool copy, the archive
// copy and its rename, the source moved aside and deleted), started again and its run started
// again. The file reaches the printer at most once, exactly once when its entry reached
// "submitted"; it is always in incoming/ or sent/; and the journal always loads.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scratch.hpp"
#include "support/manual_session.hpp"
#include "support/received_jobs.hpp"
#include "support/test_host.hpp"

namespace {

namespace fs = std::filesystem;
using automation_test::names_in;
using automation_test::read_file;
using automation_test::Scratch;
using automation_test::write_file;
using Json = nlohmann::json;

constexpr int kKilled = 128 + 9;
constexpr std::size_t kRowsAtOnce = 10;
const std::string kArchived =
    "Archived after submission to the operating system. Physical printing is not confirmed.";
const std::string kPreparingCut =
    "Preparation was interrupted before submission. The file remains in incoming; use Manual to "
    "review and print. It will not be retried automatically.";
const std::string kSubmittingCut =
    "The app stopped during submission. Check the system print queue and the printer before "
    "printing this file manually; it will not be retried automatically.";

// The photo queue's jobs sent under `owner`, whatever their state.
std::size_t jobs_of(const std::string& owner) {
    // The operation is the test's name; the body is the one received::jobs asks with.
    static const fs::path test =
        received::ipp_test("Get-Jobs",
                           "ATTR name requesting-user-name $owner\nATTR keyword which-jobs all\n"
                           "ATTR boolean my-jobs true\n"
                           "ATTR keyword requested-attributes job-id,job-state,job-name,copies\n");
    const std::string text = received::ipptool(test_printers::photo, test, "-d owner=" + owner);
    std::size_t count = 0;
    for (std::size_t at = text.find("job-id (integer) = "); at != std::string::npos;
         at = text.find("job-id (integer) = ", at + 1))
        ++count;
    return count;
}

// One host process over a data folder; its jobs carry `owner`.
class Host {
  public:
    Host(const fs::path& home, const fs::path& data, const std::string& owner,
         std::vector<std::string> extra = {})
        : host_(arguments(data, std::move(extra)), home, {{"CUPS_USER", owner}}) {}

    // The answer object, or null once the host has gone.
    Json call(const std::string& command, const Json& arguments = Json::object()) {
        const std::string answer =
            host_.request(Json{{"cmd", command}, {"args", arguments}}.dump());
        return answer.empty() ? Json() : Json::parse(answer);
    }
    Json ok(const std::string& command, const Json& arguments = Json::object()) {
        const Json answer = call(command, arguments);
        EXPECT_TRUE(answer.contains("ok")) << command << " answered " << answer.dump();
        return answer.value("ok", Json());
    }
    // Polls the state until `done` holds or 60 s passed; the last state read.
    template <class Done>
    Json wait_for(Done done) {
        Json state;
        for (int tries = 0; tries < 600; ++tries) {
            state = ok("get_automation_state");
            if (state.is_null() || done(state))
                return state;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return state;
    }
    // Waits until the host has ended by itself (at most 60 s): its exit code as TestHost has it.
    int wait_for_end() {
        for (int tries = 0; tries < 600 && !call("get_automation_state").is_null(); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return host_.wait();
    }
    int close() { return host_.wait(); }

  private:
    static std::vector<std::string> arguments(const fs::path& data,
                                              std::vector<std::string> extra) {
        std::vector<std::string> all{"--data-dir", data.string()};
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    }

    testing_support::TestHost host_;
};

// A data folder with one photo preset whose print settings are saved, copied for every run.
struct Template {
    Template() {
        const fs::path dialogs = scratch / "dialogs.jsonl";
        write_file(dialogs, R"({"kind": "print_settings", "ok": true, "options": {"media": )"
                            R"("na_index-4x6-ext_6x8in", "copies": "1"}})"
                            "\n");
        Host host(scratch.folder("home"), data, "corvanta-kill-template",
                  {"--dialogs", dialogs.string()});
        std::string printer_id;
        for (const Json& printer : host.ok("get_printers"))
            if (printer.at("name") == test_printers::photo)
                printer_id = printer.at("id");
        const Json preset = {{"name", "Photo 6x8"},
                             {"printerId", printer_id},
                             {"scalePercent", 100},
                             {"offsetXMm", 0},
                             {"offsetYMm", 0}};
        preset_id = host.ok("save_preset", {{"preset", preset}}).value("id", "");
        host.ok("open_print_settings", {{"presetId", preset_id}});
        EXPECT_EQ(host.close(), 0);
        manual::write_pdf(scratch / "drop.pdf", 1, 100, 150);
        artwork = read_file(scratch / "drop.pdf");
    }

    Scratch scratch;
    fs::path data = scratch / "data";
    std::string preset_id;
    std::string artwork;
};

// One row's folders: the template's data, and the artwork already in incoming/.
struct RowFolders {
    RowFolders(const Template& base, const std::string& name) : owner(owner_name(name)) {
        fs::copy(base.data, data, fs::copy_options::recursive);
        write_file(fs::path(incoming) / "drop.pdf", base.artwork);
        config = {{"presetId", base.preset_id},
                  {"presetIds", Json::array()},
                  {"incomingFolder", incoming},
                  {"sentFolder", sent},
                  {"includeExisting", true}};
    }
    static std::string owner_name(const std::string& name) {
        std::string owner = "corvanta-kill-" + std::to_string(::getpid()) + "-";
        for (const char c : name)
            owner += (c == ' ') ? '-' : c;
        return owner;
    }

    Scratch scratch;
    fs::path data = scratch / "data";
    fs::path home = scratch.folder("home");
    std::string incoming = scratch.folder("in");
    std::string sent = scratch.folder("sent");
    std::string owner;
    Json config;
};

struct Call {
    std::uint64_t number = 0;
    std::string operation;
    std::string subject;
};

std::vector<Call> read_calls(const fs::path& log) {
    std::vector<Call> calls;
    std::istringstream lines(read_file(log));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        Call call;
        std::uint64_t nanoseconds = 0;
        fields >> call.number >> nanoseconds >> call.operation;
        std::getline(fields >> std::ws, call.subject);
        calls.push_back(call);
    }
    return calls;
}

// One step of the road: its first and its last file call.
struct Step {
    std::string name;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
};

// The calls from `calls[at]` up to the first later call matching `last_operation`, `last_subject`.
Step step_from(const std::vector<Call>& calls, std::size_t at, const std::string& name,
               const std::string& last_operation, const std::string& last_subject = "") {
    Step step{name, calls.at(at).number, calls.at(at).number};
    for (std::size_t next = at; next < calls.size(); ++next) {
        if (calls[next].operation == last_operation &&
            (last_subject.empty() || calls[next].subject == last_subject)) {
            step.last = calls[next].number;
            break;
        }
    }
    return step;
}

// The road's steps as a clean run made them, in order.
std::vector<Step> steps_of(const std::vector<Call>& calls, const RowFolders& run) {
    const std::vector<std::string> saves{"start",     "preparing", "submitting",
                                         "submitted", "archiving", "archived"};
    std::vector<Step> steps;
    std::size_t save = 0;
    for (std::size_t at = 0; at < calls.size(); ++at) {
        const Call& call = calls[at];
        const std::string& subject = call.subject;
        if (call.operation == "create_new" && subject.find("/.write-") != std::string::npos) {
            const std::string name = save < saves.size() ? saves[save] : "extra";
            ++save;
            if (name != "start")
                steps.push_back(step_from(calls, at, "journal save " + name, "flush_folder",
                                          run.data.string()));
        } else if (call.operation == "create_new" &&
                   subject.find("/automation-spool/") != std::string::npos) {
            steps.push_back(step_from(calls, at, "spool copy", "close"));
        } else if (call.operation == "create_new" &&
                   subject.find("/.corvanta-archive-") != std::string::npos) {
            steps.push_back(step_from(calls, at, "archive copy", "close"));
        } else if (call.operation == "rename_new" && subject.starts_with(run.sent + "/.")) {
            steps.push_back(step_from(calls, at, "archive rename", "flush_folder", run.sent));
        } else if (call.operation == "rename_new" &&
                   subject.starts_with(run.incoming + "/drop.pdf -> ")) {
            steps.push_back(
                step_from(calls, at, "source moved aside", "flush_folder", run.incoming));
        } else if (call.operation == "remove" && subject.ends_with(".recover")) {
            steps.push_back(step_from(calls, at, "source deleted", "flush_folder", run.incoming));
        }
    }
    return steps;
}

// Whether a file of `folder` holds `bytes`; names starting with a dot count only when asked.
bool holds(const std::string& folder, const std::string& bytes, bool hidden_too) {
    for (const std::string& name : names_in(folder))
        if ((hidden_too || !name.starts_with(".")) && read_file(fs::path(folder) / name) == bytes)
            return true;
    return false;
}

std::vector<std::string> visible_names_in(const std::string& folder) {
    std::vector<std::string> names = names_in(folder);
    std::erase_if(names, [](const std::string& name) { return name.starts_with("."); });
    return names;
}

bool in_incoming_or_sent(const RowFolders& run, const std::string& bytes) {
    // The recover name in incoming/ is the source moved aside, not yet deleted.
    return holds(run.incoming, bytes, true) || holds(run.sent, bytes, false);
}

// The last entry's status in the journal file, "none" without one; the file must parse.
std::string status_on_disk(const fs::path& data) {
    const fs::path journal = data / "automation.json";
    if (!fs::exists(journal))
        return "none";
    const Json parsed = Json::parse(read_file(journal));
    const Json& entries = parsed.at("entries");
    return entries.empty() ? "none" : entries.back().at("status").get<std::string>();
}

struct Row {
    std::string name;
    std::string option;  // --kill-before-file-call or --kill-after-file-call
    std::uint64_t call = 0;
    bool cut_after_submission = false;  // the print request had been made when the host died
};

bool reached_submission(const std::string& status) {
    return status == "submitted" || status == "archiving" || status == "archived";
}

void run_row(const Template& base, const Row& row) {
    SCOPED_TRACE(row.name);
    RowFolders run(base, row.name);
    {
        Host cut(run.home, run.data, run.owner, {row.option, std::to_string(row.call)});
        cut.ok("start_automation", {{"config", run.config}});
        EXPECT_EQ(cut.wait_for_end(), kKilled);
    }
    const std::string killed_at = status_on_disk(run.data);
    EXPECT_TRUE(in_incoming_or_sent(run, base.artwork)) << "after the kill";

    Host again(run.home, run.data, run.owner);
    const Json loaded = again.ok("get_automation_state");
    EXPECT_EQ(loaded.at("error"), nullptr) << loaded;
    if (killed_at == "preparing" || killed_at == "submitting") {
        const Json& repaired = loaded.at("activity").at(0);
        EXPECT_EQ(repaired.at("status"), killed_at == "preparing" ? "failed" : "uncertain");
        EXPECT_EQ(repaired.at("message"),
                  killed_at == "preparing" ? kPreparingCut : kSubmittingCut);
    }
    again.ok("start_automation", {{"config", run.config}});
    const bool prints_now = killed_at == "none";
    const bool archives = prints_now || reached_submission(killed_at);
    Json settled;
    if (archives) {
        settled = again.wait_for([](const Json& state) {
            return !state.at("activity").empty() &&
                   state.at("activity").at(0).at("status") == "archived";
        });
    } else {
        // Long enough for the unchanged file to be stable, frozen and found already claimed.
        std::this_thread::sleep_for(std::chrono::seconds(7));
        settled = again.ok("get_automation_state");
    }
    again.ok("stop_automation");
    const Json idle = again.wait_for([](const Json& state) { return !state.at("running"); });
    EXPECT_EQ(idle.at("error"), nullptr) << idle;
    EXPECT_EQ(again.close(), 0);

    ASSERT_EQ(settled.at("activity").size(), 1u) << settled;
    const Json& entry = settled.at("activity").at(0);
    EXPECT_EQ(entry.at("status"), archives                   ? "archived"
                                  : killed_at == "preparing" ? "failed"
                                                             : "uncertain");
    // Printed once by the second run only when the first left no entry; otherwise only when the
    // first had asked to print before it died.
    EXPECT_EQ(jobs_of(run.owner), prints_now || row.cut_after_submission ? 1u : 0u);
    EXPECT_TRUE(in_incoming_or_sent(run, base.artwork)) << "at the end";
    for (const std::string& name : names_in(run.data))
        EXPECT_FALSE(name.starts_with(".write-")) << name;
    if (archives) {
        EXPECT_EQ(visible_names_in(run.sent), std::vector<std::string>{"drop.pdf"});
        EXPECT_EQ(read_file(fs::path(run.sent) / "drop.pdf"), base.artwork);
        EXPECT_TRUE(names_in(run.incoming).empty());
        EXPECT_TRUE(names_in(run.data / "automation-spool").empty());
    } else {
        EXPECT_EQ(names_in(run.incoming), std::vector<std::string>{"drop.pdf"});
        EXPECT_EQ(names_in(run.data / "automation-spool"),
                  std::vector<std::string>{entry.at("id").get<std::string>() + ".pdf"});
    }
    if (killed_at == "none" || killed_at == "archived") {
        EXPECT_EQ(entry.at("message"), kArchived);
    }
}

TEST(KillTableHost, EveryFileStepCutShortByKillNineEndsWithTheFilePrintedAtMostOnce) {
    manual::use_test_printers();
    const Template base;
    ASSERT_FALSE(base.preset_id.empty());

    // A clean run lists the calls; the table cuts each step just before its first call and just
    // after its last.
    RowFolders clean(base, "clean");
    const fs::path log = clean.scratch / "calls.log";
    {
        Host host(clean.home, clean.data, clean.owner, {"--file-call-log", log.string()});
        host.ok("start_automation", {{"config", clean.config}});
        const Json done = host.wait_for([](const Json& state) {
            return !state.at("activity").empty() &&
                   state.at("activity").at(0).at("status") == "archived";
        });
        ASSERT_EQ(done.at("activity").at(0).at("status"), "archived") << done;
        host.ok("stop_automation");
        host.wait_for([](const Json& state) { return !state.at("running"); });
        EXPECT_EQ(host.close(), 0);
    }
    const std::vector<Step> steps = steps_of(read_calls(log), clean);
    std::vector<std::string> names;
    for (const Step& step : steps)
        names.push_back(step.name);
    ASSERT_EQ(names, (std::vector<std::string>{"spool copy", "journal save preparing",
                                               "journal save submitting", "journal save submitted",
                                               "journal save archiving", "archive copy",
                                               "archive rename", "source moved aside",
                                               "source deleted", "journal save archived"}));

    // The print request comes between the "submitting" save and the "submitted" save.
    const std::uint64_t submission = steps.at(2).last;
    std::vector<Row> rows;
    for (const Step& step : steps) {
        rows.push_back({"before " + step.name, "--kill-before-file-call", step.first,
                        step.first > submission});
        rows.push_back(
            {"after " + step.name, "--kill-after-file-call", step.last, step.last > submission});
    }
    for (std::size_t wave = 0; wave < rows.size(); wave += kRowsAtOnce) {
        std::vector<std::thread> running;
        for (std::size_t at = wave; at < std::min(rows.size(), wave + kRowsAtOnce); ++at)
            running.emplace_back([&base, row = rows[at]] { run_row(base, row); });
        for (std::thread& thread : running)
            thread.join();
    }
}

}  // namespace
