/*
 * Checks the rules under which a trial may change a stored preset for a test print. An adjustment
 * checks its ranges and then sets scale, offsets and cropping on a copy of the record. A trial
 * first compares the signature of the record it was prepared against and the form of its artwork
 * digest, and only then the ranges. The order matters because the first broken rule decides the
 * text that is returned.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "assistant/preset_signature.hpp"
#include "calibration/records.hpp"
#include "fixtures.hpp"

namespace {

using calibration::Adjustment;
using calibration::Trial;
using calibration_fixtures::office_draft;
using calibration_fixtures::trial_for;

// NaN compares false with both limits, so a check that only looks for values below or above the
// range would let it through.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
const std::string scale_text = "Scale must be between 10% and 200%.";
const std::string offset_text = "Offsets must be between -50 and 50 mm.";
const std::string changed_text =
    "The source preset changed. Close calibration and start again with its new settings.";
const std::string preview_text = "Prepare the template preview before printing.";

// Keeps only the verdict. Tests that care about the resulting record look at it directly.
std::string answer(const Result<state::StoredPreset>& result) {
    return result ? "ok" : result.error();
}

// Both ends of each range are allowed: 10 and 200 pass, 9.99 and 200.01 do not. The row with
// 200.01, 60 and NaN breaks the scale and both offsets and must report the scale.
TEST(AdjustmentApplied, EnforcesTheRangesScaleFirst) {
    struct Case {
        Adjustment adjustment;
        std::string expected;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {{10, -50, 50}, "ok"},
        {{200, 50, -50}, "ok"},
        {{100, 0, 0}, "ok"},
        {{9.99, 0, 0}, scale_text},
        {{200.01, 60, nan}, scale_text},
        {{nan, 0, 0}, scale_text},
        {{inf, 0, 0}, scale_text},
        {{-inf, 0, 0}, scale_text},
        {{100, 50.01, 0}, offset_text},
        {{100, 0, -50.0001}, offset_text},
        {{100, nan, 0}, offset_text},
        {{100, 0, -inf}, offset_text},
    };
    // clang-format on
    for (const Case& row : cases) {
        SCOPED_TRACE(json::to_compact(row.adjustment));
        EXPECT_EQ(answer(row.adjustment.applied(office_draft())), row.expected);
    }
}

TEST(AdjustmentApplied, ReplacesScaleAndOffsetsAndAllowsCropping) {
    const state::StoredPreset source = office_draft();
    // The source must start uncropped, otherwise the check below could not show that applying the
    // adjustment turns cropping on.
    ASSERT_FALSE(source.preset.calibration_crop);
    auto trial_version = Adjustment{98.5, -1.25, 2}.applied(source);
    ASSERT_TRUE(trial_version.ok()) << trial_version.error();

    // Built from the source with four fields changed, so the comparison also proves that
    // everything else in the record is kept.
    state::StoredPreset expected = source;
    expected.preset.scale_percent = 98.5;  // replaced, not multiplied with the preset's 50
    expected.preset.offset_x_mm = -1.25;
    expected.preset.offset_y_mm = 2;
    expected.preset.calibration_crop = true;
    EXPECT_EQ(json::to_compact(*trial_version), json::to_compact(expected));
    EXPECT_EQ(trial_version->snapshot_id, source.snapshot_id);
}

TEST(TrialApply, ChecksSignatureThenDigestFormThenRanges) {
    const state::StoredPreset source = office_draft();
    const Trial good = trial_for(source);
    // Hands the edit a copy, so each row differs from the good trial only by its own change.
    auto with = [&](auto edit) {
        Trial trial = good;
        edit(trial);
        return trial;
    };
    std::string upper_signature = good.expected_preset;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : upper_signature)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Capitals are accepted in the digest, which is checked only for its form, but not in the
    // signature, which must match exactly.
    std::string upper_digest = good.artwork_sha256;
    for (char& c : upper_digest)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    struct Case {
        const char* name;
        Trial trial;
        std::string expected;
    };
    // Some rows break several rules to fix the order. The "other record" row has a wrong
    // signature, digest and scale and gets the signature text. The row with an empty digest and a
    // scale of 5 gets the preview text. The 63 and 65 digit rows enclose the one accepted length,
    // 64.
    const std::vector<Case> cases = {
        {"prepared against this record", good, "ok"},
        {"other record, everything else wrong too", with([](Trial& t) {
             t.expected_preset = "0000";
             t.artwork_sha256 = "x";
             t.adjustment.scale_percent = 5;
         }),
         changed_text},
        {"signature compared byte for byte",
         with([&](Trial& t) { t.expected_preset = upper_signature; }), changed_text},
        {"digest of 63 digits", with([](Trial& t) { t.artwork_sha256.pop_back(); }), preview_text},
        {"digest of 65 digits", with([](Trial& t) { t.artwork_sha256 += "0"; }), preview_text},
        {"digest with a non-hex digit", with([](Trial& t) { t.artwork_sha256[10] = 'g'; }),
         preview_text},
        {"empty digest, bad scale", with([](Trial& t) {
             t.artwork_sha256.clear();
             t.adjustment.scale_percent = 5;
         }),
         preview_text},
        {"digest in capitals", with([&](Trial& t) { t.artwork_sha256 = upper_digest; }), "ok"},
        {"scale out of range", with([](Trial& t) { t.adjustment.scale_percent = 200.5; }),
         scale_text},
        {"offset out of range", with([](Trial& t) { t.adjustment.offset_y_mm = -51; }),
         offset_text},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(answer(row.trial.apply(source)), row.expected);
    }
}

TEST(TrialApply, RefusesARecordChangedAfterThePreview) {
    const state::StoredPreset source = office_draft();
    const Trial trial = trial_for(source);

    // One copy changes the paper name in the summary and the other only the snapshot identifier.
    // Either must alter the signature, so that a print cannot use settings the preview did not
    // show.
    state::StoredPreset paper_saved_again = source;
    paper_saved_again.preset.summary->paper_name = "Letter";
    state::StoredPreset new_snapshot = source;
    new_snapshot.snapshot_id = "snapshot-2";
    for (const state::StoredPreset& changed : {paper_saved_again, new_snapshot}) {
        EXPECT_EQ(answer(trial.apply(changed)), changed_text);
    }

    // The same trial still works on the unchanged record, so the refusals above come from the
    // changes and not from the trial.
    auto printed = trial.apply(source);
    ASSERT_TRUE(printed.ok()) << printed.error();
    EXPECT_EQ(printed->preset.scale_percent, 98.5);
    EXPECT_TRUE(printed->preset.calibration_crop);
}

}  // namespace
