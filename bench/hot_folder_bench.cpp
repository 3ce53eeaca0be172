// What the hot folder costs beside a manual print, in one run on the test printers' photo queue:
// per file, from its freeze to its "archived" commit, against print_file of the same 20 one-page
// PDFs through the same test host (the difference is the hot folder's fsyncs, journal rewrites
// and hashing); and the CPU of one loop turn while incoming/ holds 10,000 files of the baseline,
// beside a turn over an empty folder. A plain program: its figures are whole runs.
//
//   bench_hot_folder [FOLDER]   FOLDER (default: the system's temporary folder) must be on a
//                               local disk file system, as the hot folder requires
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "automation/controller.hpp"
#include "automation/run_loop.hpp"
#include "automation/scan.hpp"
#include "platform/async_lock.hpp"
#include "platform/async_runtime.hpp"
#include "rig/test_printers.hpp"
#include "support/file_content.hpp"
#include "support/pdf_file.hpp"
#include "support/test_host.hpp"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Both ways of printing get this many files, and the wait for the hot folder counts "archived"
// rows up to the same number.
constexpr int kFiles = 20;
constexpr int kBaselineFiles = 10'000;
// The loop stops itself after this many turns, and turn_cost divides its totals by the same
// number, so the two stay in step when it changes.
constexpr std::uint64_t kTurns = 200;

// Marked [[noreturn]], so functions such as wait_for may end in a call to it without returning a
// value.
[[noreturn]] void stop(const std::string& why) {
    std::fprintf(stderr, "bench_hot_folder: %s\n", why.c_str());
    std::exit(1);
}

// A one-page PDF of 100 × 150 mm with one filled square: it fits the photo queue's 6 × 8 in.
std::string one_page_pdf() {
    // The MediaBox is in points of 1/72 in: 283.4646 / 72 × 25.4 = 100 mm and 425.1969 / 72 × 25.4
    // = 150 mm. /Length must match the drawing line inside the stream, which is 27 bytes, so
    // change both together.
    return testing_support::pdf_file(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 283.4646 425.1969] /Contents 4 0 R >>",
         "<< /Length 27 >>\nstream\n0 0 1 rg 20 20 100 100 re f\nendstream"},
        "%PDF-1.4\n");
}

// Timings in milliseconds, one for each file. The figures need at least one value: low() and
// high() dereference an iterator into ms, and median() indexes its sorted copy.
struct Figures {
    std::vector<double> ms;

    double median() const {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        // An even count has no middle value, so the two around the middle are averaged: with 20
        // files, sorted[9] and sorted[10].
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    double mean() const {
        double sum = 0;
        for (const double value : ms)
            sum += value;
        return sum / static_cast<double>(ms.size());
    }
    double low() const { return *std::min_element(ms.begin(), ms.end()); }
    double high() const { return *std::max_element(ms.begin(), ms.end()); }
};

void print_row(const char* name, const Figures& figures) {
    std::printf("%-34s %9.1f %9.1f %9.1f %9.1f\n", name, figures.median(), figures.mean(),
                figures.low(), figures.high());
}

class Host {
  public:
    // The process ID in CUPS_USER gives two benches running at the same time different user names.
    Host(const fs::path& home, const fs::path& data, const fs::path& dialogs, const fs::path& log)
        : host_({"--data-dir", data.string(), "--dialogs", dialogs.string(), "--file-call-log",
                 log.string()},
                home, {{"CUPS_USER", "corvanta-bench-" + std::to_string(::getpid())}}) {}

    // Sends one command and returns what stands under "ok" in the answer. An empty answer or one
    // without "ok" ends the program, so callers use the result without checking it.
    Json ok(const std::string& command, const Json& arguments = Json::object()) {
        const std::string answer =
            host_.request(Json{{"cmd", command}, {"args", arguments}}.dump());
        if (answer.empty())
            stop("the test host did not answer " + command);
        const Json parsed = Json::parse(answer);
        if (!parsed.contains("ok"))
            stop(command + " answered " + answer);
        return parsed.at("ok");
    }
    // Waits for the test host to end and returns its status; the caller takes anything but 0 as a
    // failure.
    int close() { return host_.wait(); }

  private:
    testing_support::TestHost host_;
};

// Per spool copy: from the freeze's creating it to its removal right after the "archived" commit;
// and how many flushes of files and folders each file took.
struct HotFolderCalls {
    Figures per_file;
    // Both are averages: counts over the whole log from the first freeze on, divided by the number
    // of finished files.
    double flushes_per_file = 0;
    double journal_saves_per_file = 0;
};

// Reads the log in one pass. Each line holds a number, a time in nanoseconds, an operation and its
// subject. The creation of a spool copy is matched with its removal by path.
HotFolderCalls read_calls(const fs::path& log) {
    std::map<std::string, std::uint64_t> frozen_at;
    HotFolderCalls calls;
    std::size_t flushes = 0;
    std::size_t saves = 0;
    bool on_road = false;
    std::istringstream lines(testing_support::read_file(log));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::uint64_t number = 0;
        std::uint64_t ns = 0;
        std::string operation;
        std::string subject;
        fields >> number >> ns >> operation;
        // The subject is the rest of the line and not the next word, so a path with spaces stays
        // whole.
        std::getline(fields >> std::ws, subject);
        const bool spool = subject.find("/automation-spool/") != std::string::npos;
        if (operation == "create_new" && spool) {
            frozen_at[subject] = ns;
            // Set by the first spool copy and never cleared: from there on the flushes and saves
            // of the whole run count, those of stopping the hot folder too.
            on_road = true;
        } else if (operation == "remove" && frozen_at.contains(subject)) {
            // Only a path seen at its freeze gets here, so removals of other files add no timing.
            // Nanoseconds become milliseconds: 3,500,000 ns gives 3.5.
            calls.per_file.ms.push_back(static_cast<double>(ns - frozen_at[subject]) / 1e6);
        }
        if (!on_road)
            continue;  // the start's own journal save
        if (operation == "flush" || operation == "flush_folder")
            ++flushes;
        // A save is counted by the creation of its "/.write-" file, so it counts once however many
        // calls on that file follow.
        if (operation == "create_new" && subject.find("/.write-") != std::string::npos)
            ++saves;
    }
    // The divisor is the number of spool copies that were removed, not kFiles.
    const double files = static_cast<double>(calls.per_file.ms.size());
    calls.flushes_per_file = static_cast<double>(flushes) / files;
    calls.journal_saves_per_file = static_cast<double>(saves) / files;
    return calls;
}

// Asks the host for its state every 50 ms until done accepts it, and returns that state. The pause
// does not blur the hot folder's figures, since these come from the times in the call log.
template <class Done>
Json wait_for(Host& host, Done done) {
    const auto deadline = Clock::now() + std::chrono::minutes(5);
    while (Clock::now() < deadline) {
        const Json state = host.ok("get_automation_state");
        if (done(state))
            return state;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    stop("the hot folder did not finish in 5 minutes");
}

// Runs the manual prints first and the hot folder after them, through one host and one preset, so
// that both share the same printer and settings. The call log is read only when the host has
// ended.
void per_file_against_print_file(const fs::path& root) {
    const fs::path home = root / "home";
    const fs::path data = root / "data";
    const fs::path manual = root / "manual";
    const fs::path staged = root / "staged";
    const fs::path incoming = root / "in";
    const fs::path sent = root / "sent";
    // The data folder is not made here; the host just receives its path.
    for (const fs::path& folder : {home, manual, staged, incoming, sent})
        fs::create_directories(folder);
    const std::string pdf = one_page_pdf();
    for (int i = 0; i < kFiles; ++i) {
        // Counting from 100 keeps the names equally long, page-100.pdf to page-119.pdf.
        const std::string name = "page-" + std::to_string(100 + i) + ".pdf";
        testing_support::write_file(manual / name, pdf);
        // The hot folder's files are written in full beside incoming/ first, so that moving them
        // in later takes just a rename.
        testing_support::write_file(staged / name, pdf);
    }
    const fs::path dialogs = root / "dialogs.jsonl";
    // The dialog's answer is prepared in a file, so the print settings can be chosen with nobody
    // at the screen. It is written before the host starts.
    testing_support::write_file(dialogs, R"({"kind": "print_settings", "ok": true, "options": )"
                                         R"({"media": "na_index-4x6-ext_6x8in", "copies": "1"}})"
                                         "\n");
    const fs::path log = root / "calls.log";
    Host host(home, data, dialogs, log);

    // Presets refer to a printer by its ID, so the ID is looked up from the queue's name.
    std::string printer_id;
    for (const Json& printer : host.ok("get_printers"))
        if (printer.at("name") == test_printers::photo)
            printer_id = printer.at("id");
    const std::string preset_id = host.ok("save_preset", {{"preset",
                                                           {{"name", "Photo 6x8"},
                                                            {"printerId", printer_id},
                                                            {"scalePercent", 100},
                                                            {"offsetXMm", 0},
                                                            {"offsetYMm", 0}}}})
                                      .at("id");
    // Needs the ID that save_preset returned, and comes before the first print, so both ways of
    // printing run after the settings were chosen.
    host.ok("open_print_settings", {{"presetId", preset_id}});

    Figures print_file;
    for (const fs::directory_entry& file : fs::directory_iterator(manual)) {
        const auto started = Clock::now();
        const Json job =
            host.ok("print_file", {{"filePath", file.path().string()}, {"presetId", preset_id}});
        // The time covers the whole exchange with the host, from building the request to the
        // parsed answer. The status is checked afterwards, outside the measured span.
        print_file.ms.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        if (job.value("status", "") != "submitted")
            stop("print_file answered " + job.dump());
    }

    // The hot folder starts while incoming/ is still empty, and the files arrive afterwards. With
    // includeExisting false, files already there at the start would not stand for new arrivals.
    const Json config = {{"presetId", preset_id},
                         {"presetIds", Json::array()},
                         {"incomingFolder", incoming.string()},
                         {"sentFolder", sent.string()},
                         {"includeExisting", false}};
    host.ok("start_automation", {{"config", config}});
    // A rename within one file system makes each file appear under its new name with all its
    // content, so the hot folder never sees one half written.
    for (const fs::directory_entry& file : fs::directory_iterator(staged))
        fs::rename(file.path(), incoming / file.path().filename());
    wait_for(host, [](const Json& state) {
        std::size_t archived = 0;
        // The comparison yields a bool, which adds 1 for each archived row and 0 for any other.
        for (const Json& row : state.at("activity"))
            archived += row.at("status") == "archived";
        return archived == kFiles;
    });
    // The order matters: all files archived, then the stop, then the wait until nothing runs, and
    // only then the host's end, so that the log is finished before it is read.
    host.ok("stop_automation");
    wait_for(host, [](const Json& state) { return !state.at("running"); });
    if (host.close() != 0)
        stop("the test host did not end cleanly");

    const HotFolderCalls hot = read_calls(log);
    std::printf("%d one-page PDFs, photo queue, one test host\n", kFiles);
    std::printf("%-34s %9s %9s %9s %9s\n", "ms per file", "median", "mean", "min", "max");
    print_row("print_file (request to answer)", print_file);
    print_row("hot folder (freeze to archived)", hot.per_file);
    // Medians of 30 ms and 10 ms print 3.00: a file through the hot folder then takes three times
    // as long.
    std::printf("hot folder / print_file (medians): %.2f\n",
                hot.per_file.median() / print_file.median());
    std::printf("hot folder per file: %.1f journal saves, %.1f flushes of files and folders\n\n",
                hot.journal_saves_per_file, hot.flushes_per_file);
}

// Never reached: no file of a baseline is ever ready.
class NoPrinter final : public automation::PrintAdapter {
  public:
    bool allows_clipping() const override { return false; }
    void select_turn(std::uint64_t) override {}
    automation::Destination destination() const override { return {}; }
    std::size_t count() const override { return 1; }
    automation::Details details() const override { return {}; }
    // Answers with an error instead of made-up document details, as submit() below answers
    // NotSubmitted.
    platform::Task<Result<native::DocumentInfo>> inspect(std::string) override {
        co_return fail("not printing");
    }
    platform::Task<automation::SubmitOutcome> submit(std::string) override {
        co_return automation::SubmitOutcome{automation::SubmitOutcome::Kind::NotSubmitted,
                                            "not printing"};
    }
};

// CPU time of all threads of this process, so work on the runtime's own threads counts too. 2 s
// and 500,000,000 ns give 2500 ms.
double process_cpu_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Lets a plain thread wait for the coroutine: the loop's outcome goes into a promise. The run is
// taken by value and lives in the coroutine's frame, while the promise is a reference and must
// outlive the loop's end.
platform::Task<void> run_then_tell(automation::RunLoop run, std::promise<std::string>& ended) {
    auto running = automation::run_loop(std::move(run));
    const ::Status status = co_await std::move(running);
    // An error's text makes turn_cost stop the bench, so figures of a failed loop are never
    // printed.
    ended.set_value(status ? "" : status.error());
}

struct TurnCost {
    double cpu_ms = 0;
    double wall_ms = 0;
};

// kTurns turns of the real loop without pauses over a folder whose files are all in the baseline.
TurnCost turn_cost(const fs::path& root, int files) {
    const fs::path data = root / "data";
    const fs::path incoming = root / "in";
    const fs::path sent = root / "sent";
    for (const fs::path& folder : {data, incoming, sent})
        fs::create_directories(folder);
    const std::string pdf = one_page_pdf();
    for (int i = 0; i < files; ++i)
        testing_support::write_file(incoming / ("print-" + std::to_string(i) + ".pdf"), pdf);

    automation::AutomationConfig config{.preset_id = "bench",
                                        .preset_ids = {},
                                        .incoming_folder = incoming.string(),
                                        .sent_folder = sent.string(),
                                        .include_existing = false};
    automation::Baseline baseline;
    // The baseline comes from the scan function itself, after all files are written, so it holds
    // the paths and stamps as a scan reports them.
    auto scanned = automation::scan(config.incoming_folder);
    if (!scanned)
        stop(scanned.error());
    for (automation::ScannedFile& file : *scanned)
        baseline.emplace(std::move(file.path), file.stamp);

    auto runtime = std::make_shared<platform::AsyncRuntime>();
    std::promise<std::string> ended;
    // With an interval of 0 the turns follow each other without a pause. Nothing here sets cancel,
    // so turn_limit is what ends a loop that meets no error.
    automation::RunLoop run{.data_dir = data,
                            .config = config,
                            .journal = {},
                            .baseline = std::move(baseline),
                            .adapter = std::make_shared<NoPrinter>(),
                            .controller = std::make_shared<automation::Controller>(data),
                            .cancel = std::make_shared<std::atomic<bool>>(false),
                            .backend_lock = std::make_shared<platform::AsyncLock>(),
                            .runtime = runtime,
                            .interval = std::chrono::milliseconds(0),
                            .turn_limit = kTurns};
    // Writing the files and making the baseline are over by now and stay out of the figures.
    const double cpu_before = process_cpu_ms();
    const auto started = Clock::now();
    runtime->spawn(run_then_tell(std::move(run), ended));
    // Blocks until run_then_tell has set the promise, which also keeps the promise alive as long
    // as the coroutine needs it.
    if (const std::string error = ended.get_future().get(); !error.empty())
        stop(error);
    const double wall = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    const double cpu = process_cpu_ms() - cpu_before;
    // Comes after both clocks were read, so shutting the runtime down is not charged to the turns.
    runtime->stop();
    // Totals become averages: 400 ms of CPU over 200 turns is 2 ms a turn.
    return {cpu / kTurns, wall / kTurns};
}

void cpu_per_turn(const fs::path& root) {
    const TurnCost empty = turn_cost(root / "empty", 0);
    const TurnCost full = turn_cost(root / "baseline", kBaselineFiles);
    std::printf("one loop turn (scan, stability, folder guard), %llu turns each\n",
                static_cast<unsigned long long>(kTurns));
    std::printf("%-34s %9s %9s\n", "ms per turn", "CPU", "wall");
    std::printf("%-34s %9.3f %9.3f\n", "empty incoming/", empty.cpu_ms, empty.wall_ms);
    std::printf("%-34s %9.3f %9.3f\n", "10,000 baseline files in incoming/", full.cpu_ms,
                full.wall_ms);
    // One turn a second means full.cpu_ms out of every 1000 ms, and dividing by 10 makes that a
    // percentage: 25 ms is 2.5 %.
    std::printf("at one turn a second: %.1f %% of one core for the 10,000 files\n",
                full.cpu_ms / 10.0);
}

}  // namespace

// With SIGPIPE ignored, writing to a test host that has already ended gives an error instead of
// killing the bench.
int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    test_printers::rig();
    const fs::path parent = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    // mkdtemp replaces the X's in place, so the string must be writable and holds the real folder
    // name afterwards.
    std::string pattern = (parent / "corvanta-hot-folder-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        stop("cannot make a folder in " + parent.string());
    // Resolves symbolic links, so the paths built below are absolute and direct.
    const fs::path root = fs::canonical(pattern);
    per_file_against_print_file(root / "print");
    cpu_per_turn(root / "turns");
    fs::remove_all(root);
    return 0;
}
