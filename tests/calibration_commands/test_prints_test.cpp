// Test sheets printed with a trial and saved through the test host: what makes a trial print
// refuse, and saving a test again, elsewhere, or over a preset that changed since.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "calibration/ruler.hpp"
#include "calibration_commands/dialog_answers.hpp"
#include "support/file_content.hpp"
#include "support/manual_session.hpp"

namespace {

using calibration_dialogs::settings_6x8;
using manual::Json;
using testing_support::read_file;
using testing_support::write_file;

// prepare sends this same adjustment for each trial, so prepared trials differ by preset and
// template alone.
const Json adjustment{{"scalePercent", 99.5}, {"offsetXmm", 0.5}, {"offsetYmm", -0.5}};

// A trial takes two steps: prepare answers a trial object, and print sends that object back with
// the file. The tests change something between the two steps, or after the print. The members are
// public because the lambdas in the table below reach them through a TestPrints reference, which
// protected access would not allow.
class TestPrints : public testing::Test {
  public:
    TestPrints() : session({settings_6x8, settings_6x8, settings_6x8}) {
        // The preset gets its printer settings before calibration_begin, so the draft starts from
        // a preset that already has them.
        preset_id = session.new_preset("Sheet", "photo").at("id");
        session.ok("open_print_settings", {{"presetId", preset_id}});
        draft_id = session.ok("calibration_begin", {{"presetId", preset_id}}).at("id");
        // A template of the user's own: a copy of the ruler that the test can rewrite.
        template_path = session.home() / "template.pdf";
        const std::string ruler =
            session.ok("calibration_ruler", {{"presetId", draft_id}, {"unit", "in"}}).at("path");
        write_file(template_path, read_file(ruler));
    }

    Json prepare(const std::string& preset) {
        return session
            .ok("calibration_prepare",
                {{"presetId", preset}, {"filePath", template_path}, {"adjustment", adjustment}})
            .at("trial");
    }
    // Goes through call, so a refusal comes back as an object with an error member that a test can
    // compare whole.
    Json print(const std::string& preset, const Json& trial) {
        return session.call("print_file", {{"filePath", template_path.string()},
                                           {"presetId", preset},
                                           {"acceptMarginClipping", true},
                                           {"calibration", trial}});
    }
    // EXPECT and not ASSERT, since ASSERT can't leave a function that returns a value. After a
    // refused print the identifier is an empty string.
    std::string printed_job(const std::string& preset) {
        const Json answer = print(preset, prepare(preset));
        EXPECT_TRUE(answer.contains("ok")) << answer;
        return answer.value("ok", Json::object()).value("id", "");
    }
    // With the error code, a folder that doesn't exist gives the end iterator and counts as zero
    // receipts; without it the iterator would throw.
    std::size_t receipts() const {
        std::error_code error;
        const auto folder = session.data() / "calibration-receipts";
        return std::distance(std::filesystem::directory_iterator(folder, error),
                             std::filesystem::directory_iterator());
    }

    manual::Session session;
    std::string preset_id;
    std::string draft_id;
    std::filesystem::path template_path;
};

// The cases share one session and run in table order, so each starts from what the one before
// left: the third prepares the template that the second rewrote. The discard has to stay last,
// because the other cases prepare a trial of the same draft.
TEST_F(TestPrints, StaleTrialsAreRefusedWithoutASubmission) {
    struct Case {
        const char* name;
        std::function<Json(TestPrints&)> stale;  // changes the world, answers the trial to print
        std::string error;
        bool job_recorded;  // refused after the job was recorded
    };
    const Case cases[] = {
        {"the draft got new settings",
         [](TestPrints& t) {
             // The scripted dialog answers are all alike, so confirming the same settings again is
             // enough to make the earlier trial stale.
             const Json trial = t.prepare(t.draft_id);
             t.session.ok("calibration_settings", {{"presetId", t.draft_id}});
             return trial;
         },
         "The source preset changed. Close calibration and start again with its new settings.",
         false},
        {"the template was rewritten",
         [](TestPrints& t) {
             const Json trial = t.prepare(t.draft_id);
             // 152.4 by 203.2 mm is 6 by 8 inches. The new file is a real ruler too, in
             // centimeters where the template had inches, so the refusal comes from the changed
             // content and not from a broken PDF.
             write_file(t.template_path, calibration::ruler_pdf(152.4, 203.2, "cm")->bytes);
             return trial;
         },
         "The template changed after preview. Prepare a fresh preview before printing.", true},
        {"an upper-case digest",
         [](TestPrints& t) {
             // Upper case leaves the digest's value as it was, and the template is untouched. The
             // refusal shows that the digest is compared as exact text.
             Json trial = t.prepare(t.draft_id);
             std::string digest = trial.at("artworkSha256");
             std::transform(digest.begin(), digest.end(), digest.begin(), ::toupper);
             trial["artworkSha256"] = digest;
             return trial;
         },
         "The template changed after preview. Prepare a fresh preview before printing.", true},
        {"the draft was discarded",
         [](TestPrints& t) {
             const Json trial = t.prepare(t.draft_id);
             t.session.ok("calibration_discard", {{"presetId", t.draft_id}});
             return trial;
         },
         "The calibration draft is no longer available. Start again.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The change is made before the counts are taken, so the differences below come from the
        // print alone.
        const Json trial = c.stale(*this);
        const std::size_t documents = manual::received_documents("photo").size();
        const std::size_t jobs = session.saved_state().at("jobs").size();
        EXPECT_EQ(print(draft_id, trial), (Json{{"error", c.error}}));
        EXPECT_EQ(manual::received_documents("photo").size(), documents);
        EXPECT_EQ(receipts(), 0u);
        const Json history = session.saved_state().at("jobs");
        // A refusal before the job is recorded leaves the history as long as it was; a later one
        // adds one entry, expected at the front with the status failed.
        ASSERT_EQ(history.size(), jobs + (c.job_recorded ? 1 : 0));
        if (c.job_recorded) {
            EXPECT_EQ(history.at(0).at("status"), "failed");
            EXPECT_EQ(history.at(0).at("source"), "calibration");
        }
    }
}

// The saved preset's identifier is made from the job's, so one job gives one copy. The same
// request again answers that copy and leaves the state file alone; adding updatePresetId asks for
// another destination and is refused, also without a write.
TEST_F(TestPrints, ASaveRepeatedOrSentElsewhere) {
    const std::string job = printed_job(draft_id);
    const Json copy = session.ok(
        "calibration_save", {{"jobId", job}, {"name", "Copy"}, {"acceptFutureClipping", true}});
    EXPECT_EQ(copy.at("id"), "cal-" + job);
    const auto state = manual::file_snapshot(session.state_file());
    EXPECT_EQ(session.ok("calibration_save",
                         {{"jobId", job}, {"name", "Copy"}, {"acceptFutureClipping", true}}),
              copy);
    EXPECT_EQ(manual::file_snapshot(session.state_file()), state);
    EXPECT_EQ(session.error("calibration_save", {{"jobId", job},
                                                 {"name", "Copy"},
                                                 {"acceptFutureClipping", true},
                                                 {"updatePresetId", preset_id}}),
              "This test was already saved using a different destination. Start a new "
              "calibration to save another result.");
    EXPECT_EQ(manual::file_snapshot(session.state_file()), state);
}

// Saving the source preset again after the print, here under a new name, is enough to refuse the
// update.
TEST_F(TestPrints, UpdatesOfAnEditedPresetOrFromATestOfASavedPreset) {
    const std::string job = printed_job(draft_id);
    session.ok("save_preset", {{"preset",
                                {{"id", preset_id},
                                 {"name", "Sheet renamed"},
                                 {"printerId", session.printer_id("photo")}}}});
    const auto state = manual::file_snapshot(session.state_file());
    const Json update{{"jobId", job},
                      {"name", "Tuned"},
                      {"acceptFutureClipping", true},
                      {"updatePresetId", preset_id}};
    EXPECT_EQ(session.error("calibration_save", update),
              "The original preset changed. Restart calibration or save a copy.");
    EXPECT_EQ(manual::file_snapshot(session.state_file()), state);
    // The refused update has not used up the job: without updatePresetId the same request saves it
    // as a copy.
    Json copy = update;
    copy.erase("updatePresetId");
    EXPECT_EQ(session.ok("calibration_save", copy).at("id"), "cal-" + job);

    // The saved preset itself can be printed with a trial, but the job that results can't be saved
    // as a calibration, since it came from no draft.
    const std::string saved_job = printed_job(preset_id);
    Json from_saved = update;
    from_saved["jobId"] = saved_job;
    EXPECT_EQ(session.error("calibration_save", from_saved), "Choose a calibration draft.");
}

}  // namespace
