// The road of a print-size calibration, command by command as the front end takes it, on the photo
// queue: a draft of a preset, its ruler, a test sheet prepared and printed with a trial, the
// measured result saved over the preset, and a later print placed by that result.
#include <gtest/gtest.h>

#include <cmath>

#include "calibration/ruler.hpp"
#include "calibration_commands/dialog_answers.hpp"
#include "platform/crypto_sha256.hpp"
#include "support/file_content.hpp"
#include "support/manual_session.hpp"
#include "support/received_jobs.hpp"

namespace {

using calibration_dialogs::settings_6x8;
using manual::Json;
using testing_support::read_file;

constexpr int dpi = 300;
constexpr double px_per_mm = dpi / 25.4;
constexpr double sheet_width_mm = 152.4;
constexpr double sheet_height_mm = 203.2;

struct Placement {
    double scale;
    double offset_x_mm, offset_y_mm;
    // Where a point of an artwork of the given size lands on the sheet: the artwork is centred,
    // scaled about its centre, then moved by the offsets (y grows downwards).
    double x(double artwork_x_mm, double artwork_width_mm) const {
        return sheet_width_mm / 2 + scale * (artwork_x_mm - artwork_width_mm / 2) + offset_x_mm;
    }
    double y(double artwork_y_mm, double artwork_height_mm) const {
        return sheet_height_mm / 2 + scale * (artwork_y_mm - artwork_height_mm / 2) + offset_y_mm;
    }
};

const Placement tuned{0.98, 1.5, -2};

received::Picture rendered_last_page(const std::filesystem::path& folder) {
    const auto documents = manual::received_documents("photo");
    if (documents.empty())
        throw std::runtime_error("nothing was received");
    return received::render(documents.back(), dpi, 1, 1, folder).front();
}

// Centres of the dark runs along one row, in millimetres from the sheet's left edge.
std::vector<double> dark_runs_mm(const received::Picture& page, double row_mm, double from_mm,
                                 double to_mm) {
    const auto row = static_cast<std::uint32_t>(std::lround(row_mm * px_per_mm));
    std::vector<double> centres;
    int start = -1;
    const auto last = static_cast<std::uint32_t>(std::lround(to_mm * px_per_mm));
    for (auto x = static_cast<std::uint32_t>(std::lround(from_mm * px_per_mm)); x <= last; ++x) {
        const bool dark = x < last && page.at(x, row)[1] < 128;
        if (dark && start < 0)
            start = static_cast<int>(x);
        if (!dark && start >= 0) {
            centres.push_back((start + x - 1.0) / 2 / px_per_mm);
            start = -1;
        }
    }
    return centres;
}

TEST(CalibrationRoad, DraftRulerTrialPrintSaveAndALaterPrint) {
    manual::Session session({settings_6x8});
    const std::string preset_id = session.new_preset("Road", "photo").at("id");
    ASSERT_EQ(session.ok("open_print_settings", {{"presetId", preset_id}}).at("saved"), true);
    const auto state_before = manual::file_snapshot(session.state_file());

    const Json draft = session.ok("calibration_begin", {{"presetId", preset_id}});
    const std::string draft_id = draft.value("id", "");
    ASSERT_EQ(draft_id.rfind("caldraft-", 0), 0u) << draft;
    EXPECT_EQ(draft.at("settingsReady"), true);
    EXPECT_TRUE(std::filesystem::exists(session.data() / "calibration-draft-origins" /
                                        (draft_id + ".json")));
    EXPECT_EQ(manual::file_snapshot(session.state_file()), state_before);

    const Json ruler = session.ok("calibration_ruler", {{"presetId", draft_id}, {"unit", "in"}});
    EXPECT_EQ(ruler.at("expectedLengthMm"), 101.6);
    const std::string ruler_path = ruler.at("path");
    const Json& paper = draft.at("summary");
    const auto expected_ruler =
        calibration::ruler_pdf(paper.at("paperWidthMm"), paper.at("paperHeightMm"), "in");
    ASSERT_TRUE(expected_ruler);
    EXPECT_EQ(read_file(ruler_path), expected_ruler->bytes);

    const Json adjustment{{"scalePercent", 98}, {"offsetXmm", 1.5}, {"offsetYmm", -2}};
    const Json prepared =
        session.ok("calibration_prepare",
                   {{"presetId", draft_id}, {"filePath", ruler_path}, {"adjustment", adjustment}});
    const Json& trial = prepared.at("trial");
    EXPECT_EQ(trial.at("adjustment"), adjustment);
    const std::string draft_bytes =
        read_file(session.data() / "calibration-drafts" / (draft_id + ".json"));
    EXPECT_EQ(trial.at("expectedPreset"), platform::sha256_hex(draft_bytes));
    EXPECT_EQ(trial.at("artworkSha256"), platform::sha256_hex(read_file(ruler_path)));
    EXPECT_EQ(prepared.at("document").at("pageCount"), 1);
    EXPECT_FALSE(prepared.at("png").empty());

    const Json job = session.ok("print_file", {{"filePath", ruler_path},
                                               {"presetId", draft_id},
                                               {"acceptMarginClipping", true},
                                               {"calibration", trial}});
    ASSERT_EQ(job.value("status", ""), "submitted") << job;
    EXPECT_EQ(job.at("source"), "calibration");
    EXPECT_EQ(job.at("copies"), 1);
    const std::string job_id = job.at("id");
    const Json receipt =
        Json::parse(read_file(session.data() / "calibration-receipts" / (job_id + ".json")));
    EXPECT_EQ(receipt.at("sourcePresetId"), draft_id);
    EXPECT_EQ(receipt.at("trial"), trial);
    EXPECT_EQ(receipt.at("clippingAccepted"), true);
    EXPECT_TRUE(receipt.at("savedPresetId").is_null());

    // The whole-inch ticks of the printed ruler, crossed 12 pt below its horizontal axis (22 mm
    // below the ruler's top edge), lie 98 % of an inch apart.
    const received::Picture test_sheet = rendered_last_page(session.home());
    const double axis_mm = tuned.y(22, sheet_height_mm);
    const double left_mm = tuned.x(14, sheet_width_mm);
    const auto inches = dark_runs_mm(test_sheet, axis_mm + tuned.scale * 12 * 25.4 / 72,
                                     left_mm - 2, left_mm + tuned.scale * 101.6 + 2);
    ASSERT_EQ(inches.size(), 5u);
    EXPECT_NEAR(inches.front(), left_mm, 0.3);
    for (std::size_t i = 1; i < inches.size(); ++i)
        EXPECT_NEAR(inches[i] - inches[i - 1], 24.89, 0.25) << "inch " << i;

    const Json saved = session.ok("calibration_save", {{"jobId", job_id},
                                                       {"name", "Road tuned"},
                                                       {"acceptFutureClipping", true},
                                                       {"updatePresetId", preset_id}});
    EXPECT_EQ(saved.at("id"), preset_id);
    EXPECT_EQ(saved.at("name"), "Road tuned");
    EXPECT_EQ(saved.at("scalePercent"), 98);
    EXPECT_EQ(saved.at("offsetXMm"), 1.5);
    EXPECT_EQ(saved.at("offsetYMm"), -2);
    EXPECT_EQ(saved.at("calibrationCrop"), true);
    const Json state = session.saved_state();
    ASSERT_EQ(state.at("presets").size(), 1u);
    EXPECT_EQ(state.at("presets").at(0).at("preset"), saved);
    EXPECT_EQ(state.at("presets").at(0).at("snapshotId"),
              "cal-save-" + platform::sha256_hex(job_id));
    EXPECT_EQ(state.at("selectedPresetId"), preset_id);

    // A later print with the saved preset puts the artwork's blue square where the result says.
    const auto pdf = session.home() / "marker.pdf";
    manual::write_pdf(pdf, 1, 100, 150);
    const Json later =
        session.ok("print_file", {{"filePath", pdf.string()}, {"presetId", preset_id}});
    ASSERT_EQ(later.value("status", ""), "submitted") << later;
    const received::Box square = received::find(rendered_last_page(session.home()), 0, 0, 255);
    ASSERT_FALSE(square.empty());
    // The square spans 20 to 120 pt from the artwork's lower left corner.
    const double square_centre_mm = 70 * 25.4 / 72;
    EXPECT_NEAR((square.left + square.right) / 2.0 / px_per_mm, tuned.x(square_centre_mm, 100),
                0.3);
    EXPECT_NEAR((square.top + square.bottom) / 2.0 / px_per_mm,
                tuned.y(150 - square_centre_mm, 150), 0.3);
    EXPECT_NEAR(square.width() / px_per_mm, 0.98 * 100 * 25.4 / 72, 0.3);
}

}  // namespace
