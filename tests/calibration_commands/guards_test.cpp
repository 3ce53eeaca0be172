// Calibration while a job source runs, in process with a double of the job sources: starting,
// changing and saving a draft and printing a test sheet are refused before and after the wait for
// the back-end lock, with nothing written; discarding, rulers and previews go on.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <optional>

#include "calibration_commands/dialog_answers.hpp"
#include "calibration_commands/support_in_process.hpp"
#include "main/commands/calibration_commands.hpp"
#include "main/commands/print_bridge.hpp"
#include "main/commands/print_job_flow.hpp"
#include "main/test_host_scripted_dialogs.hpp"
#include "support/await_task.hpp"
#include "support/folder_files.hpp"

namespace {

using calibration_dialogs::settings_6x8;
using manual::Json;
namespace fs = std::filesystem;
using testing_support::files_below;

// The double itself returns this text from automation_inactive, so finding it in an answer shows
// that the message is passed on unchanged. For the other two sources the double only reports that
// they run, and the text below comes from the code under test.
const std::string automation_text = "Stop automated printing before changing its configuration.";
const std::string sources_text = "Stop monitoring and Assistant before calibration tests.";

// The one source that a double reports as running; the other two stay idle, so each is tested
// alone.
enum class Running { Automation, LiveEvents, Assistant };

// Job sources that are idle until the given look, and from then on report `running` as running.
class JobSourcesDouble final : public calibration::JobSources {
  public:
    JobSourcesDouble(Running running, int running_from_look)
        : running_(running), running_from_(running_from_look) {}

    // Counts the looks, so it has to be the first question of each look: the other two answers
    // compare against the number set here. The count goes up before the test, which makes the
    // first look number 1.
    Status automation_inactive() const override {
        ++looks_;
        if (running_now(Running::Automation))
            return fail(automation_text);
        return {};
    }
    bool live_events_running() const override { return running_now(Running::LiveEvents); }
    Result<json::Tree> assistant_status() const override {
        return json::Tree{{"running", running_now(Running::Assistant)}};
    }
    int looks() const { return looks_; }

  private:
    // With running_from_ 2, the first look compares 1 >= 2 and finds the source idle, and the
    // second compares 2 >= 2 and finds it running. From then on it stays running.
    bool running_now(Running source) const { return running_ == source && looks_ >= running_from_; }

    Running running_;
    int running_from_;
    mutable int looks_ = 0;  // one look is one call of ensure_idle
};

// Holds a back-end in this process that has gone through a whole calibration up to the printed
// sheet, so each guarded command has valid arguments and can be refused only because of the job
// sources.
class CalibrationGuards : public testing::Test {
  protected:
    void SetUp() override {
        // One answer is enough, since only open_print_settings in prepare_test_print gets as far
        // as a dialog; the refused settings calls must stop before theirs.
        auto scripted = app::ScriptedDialogs::from_text(std::string(settings_6x8) + "\n");
        ASSERT_TRUE(scripted) << scripted.error();
        // Built here and not in a constructor because it needs the parsed dialogs, and an ASSERT
        // can stop the setup if they do not parse.
        in_process.emplace(*scripted);
        backend = in_process->backend();
        // Stays last: a failed ASSERT inside it returns only from that function, but a fatal
        // failure during SetUp still keeps the test body from running.
        prepare_test_print();
    }

    Json ok(const std::string& command, const Json& arguments) {
        return in_process->ok(command, arguments);
    }

    // A configured preset, a draft of it, its ruler, a prepared trial and its printed test sheet.
    void prepare_test_print() {
        const std::string photo = in_process->printer_id("photo");
        preset_id = ok("save_preset", {{"preset", {{"name", "Guarded"}, {"printerId", photo}}}})
                        .value("id", "");
        // Comes before the draft is begun, because the draft copies the settings that the preset
        // has at that moment.
        ok("open_print_settings", {{"presetId", preset_id}});
        draft_id = ok("calibration_begin", {{"presetId", preset_id}}).value("id", "");
        ruler = ok("calibration_ruler", {{"presetId", draft_id}, {"unit", "in"}}).value("path", "");
        const Json adjustment{{"scalePercent", 99}, {"offsetXmm", 0}, {"offsetYmm", 0}};
        trial = ok("calibration_prepare",
                   {{"presetId", draft_id}, {"filePath", ruler}, {"adjustment", adjustment}})
                    .value("trial", Json());
        // The trial goes to the printer exactly as the preparation returned it. The identifier of
        // this job is what save_calibration later takes to find the measured sheet.
        job_id = ok("print_file", {{"filePath", ruler},
                                   {"presetId", draft_id},
                                   {"acceptMarginClipping", true},
                                   {"calibration", trial}})
                     .value("id", "");
        ASSERT_FALSE(job_id.empty());
    }

    // Joins the real print bridge to the given job sources, so the double replaces nothing but the
    // answers about running sources.
    app::CalibrationApplication with(std::shared_ptr<const calibration::JobSources> sources) {
        return {app::print_bridge(in_process->context()), std::move(sources)};
    }

    // Runs the task to its end and turns the outcome into text. Success becomes "(no refusal)", so
    // a command that wrongly goes through shows up as a plain difference between strings.
    template <class T>
    std::string refusal(platform::Task<Result<T>> task) {
        Result<T> answer = testing_support::await_task(in_process->runtime(), std::move(task));
        return answer ? "(no refusal)" : answer.error();
    }

    std::optional<calibration_support::InProcessBackend> in_process;
    std::shared_ptr<app::Backend> backend;
    std::string preset_id, draft_id, ruler, job_id;
    Json trial;
};

TEST_F(CalibrationGuards, ARunningJobSourceRefusesBeforeAndAfterTheLock) {
    using Call = std::function<std::string(std::shared_ptr<const calibration::JobSources>)>;
    // Each entry builds a new task from the sources it is given, because a task is moved into
    // refusal and serves one run only.
    const std::vector<std::pair<std::string, Call>> calls{
        {"begin",
         [&](auto sources) {
             return refusal(app::begin_calibration(with(sources), backend, preset_id, {}));
         }},
        {"settings",
         [&](auto sources) {
             return refusal(app::open_draft_settings(with(sources), backend, draft_id));
         }},
        {"confirm",
         [&](auto sources) {
             return refusal(
                 app::confirm_draft_driver_color(with(sources), backend, draft_id, true));
         }},
        {"save",
         [&](auto sources) {
             return refusal(
                 app::save_calibration(with(sources), backend, job_id, "Saved", true, {}));
         }},
        {"trial print",
         [&](auto sources) {
             // Printing takes its own application type, so the sources are set by hand here
             // instead of through with().
             app::PrintApplication application;
             application.bridge = app::print_bridge(in_process->context());
             application.job_sources = sources;
             app::PrintArguments arguments;
             arguments.file_path = ruler;
             arguments.preset_id = draft_id;
             arguments.accept_margin_clipping = true;
             arguments.calibration = *json::from_tree<calibration::Trial>(trial);
             return refusal(app::print_file(application, backend, arguments));
         }},
    };
    struct Source {
        Running running;
        std::string text;
    };
    const Source sources[] = {{Running::Automation, automation_text},
                              {Running::LiveEvents, sources_text},
                              {Running::Assistant, sources_text}};
    // Taken after the setup, so it includes the preset, the draft, the ruler and what the test
    // print left.
    const auto before = files_below(backend->data_dir);
    for (const auto& [name, call] : calls) {
        for (const Source& source : sources) {
            // From look 1 the source runs before the wait for the lock; from look 2 it starts
            // during that wait. With five calls and three sources this makes 5 x 3 x 2 = 30 runs,
            // all on the same draft, which works only because none of them changes anything.
            for (int running_from : {1, 2}) {
                SCOPED_TRACE(name + ", running from look " + std::to_string(running_from));
                // A new double for each run, since the count of looks must start at 0.
                auto double_sources =
                    std::make_shared<JobSourcesDouble>(source.running, running_from);
                EXPECT_EQ(call(double_sources), source.text);
                // Exactly this many looks: with 1 the command stops at the first, and with 2 it
                // passes the first and is refused by the second. A command that looked only once
                // would go through in the second case.
                EXPECT_EQ(double_sources->looks(), running_from);
                EXPECT_EQ(files_below(backend->data_dir), before);
            }
        }
    }
}

TEST_F(CalibrationGuards, DiscardRulersAndPreviewsDoNotAskTheJobSources) {
    const Json adjustment{{"scalePercent", 101}, {"offsetXmm", 1}, {"offsetYmm", 1}};
    // These three functions take no job sources at all, so a running source cannot hold them up.
    // Discarding comes last because the preparation and the ruler need the draft.
    auto preparing = app::prepare_calibration_test(
        app::print_bridge(in_process->context()), backend, draft_id, ruler,
        *json::from_tree<calibration::Adjustment>(adjustment), std::nullopt);
    EXPECT_EQ(refusal(std::move(preparing)), "(no refusal)");
    EXPECT_EQ(refusal(app::write_calibration_ruler(backend, draft_id, "cm")), "(no refusal)");
    const Status discarded = testing_support::await_task(
        in_process->runtime(), app::discard_calibration_draft(backend, draft_id));
    EXPECT_TRUE(discarded) << discarded.error();
    // Confirms that the discard took effect and did not merely report success.
    EXPECT_FALSE(fs::exists(backend->data_dir / "calibration-drafts" / (draft_id + ".json")));
}

}  // namespace
