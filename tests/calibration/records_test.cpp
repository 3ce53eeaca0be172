/*
 * Pins the JSON form of the four calibration records in both directions. Writing is checked by
 * comparing compact text; reading goes through expect_reads, which parses a text, writes the
 * result back and compares it with the one written form or with the start of an error. The records
 * share their reading rules: keys in any order, unknown keys ignored, repeated keys refused, and
 * an array accepted in place of an object if it has exactly one entry per field.
 */
#include "calibration/records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.hpp"

namespace {

using calibration::Adjustment;
using calibration::DraftOrigin;
using calibration::Receipt;
using calibration::Trial;

// One text to read, with the outcome encoded in a single string: an expectation that starts with
// "{" means success, and anything else means failure.
struct ReadCase {
    const char* name;
    std::string text;
    std::string expected;  // the compact form read back, or the start of the reader's failure
};

// T is the record to read and has to be named by the caller, since the rows hold only text.
template <class T>
void expect_reads(const std::vector<ReadCase>& cases) {
    for (const ReadCase& row : cases) {
        SCOPED_TRACE(row.name);
        auto read = json::from_text<T>(row.text);
        const std::string answer = read ? json::to_compact(*read) : read.error();
        // Only the beginning is compared, so an error may go on with further detail. This does not
        // loosen the success rows: an expected object ends at its closing brace, and no longer
        // JSON object could begin with the whole of it.
        EXPECT_EQ(answer.substr(0, row.expected.size()), row.expected) << answer;
        // Ties the kind of outcome to the expectation, so an error text cannot pass for a record
        // that was read.
        EXPECT_EQ(read.ok(), row.expected.starts_with("{")) << answer;
    }
}

// The 2 comes out as 2.0 because the offsets are written as floating-point numbers. The keys end
// in "mm", while the other accepted spelling ends in "Mm".
TEST(AdjustmentRecord, WritesLowerCaseMillimetreKeysInOrder) {
    EXPECT_EQ(json::to_compact(Adjustment{98.5, -1.25, 2}),
              R"({"scalePercent":98.5,"offsetXmm":-1.25,"offsetYmm":2.0})");
}

TEST(AdjustmentRecord, ReadsBothSpellingsButNeverBothAtOnce) {
    // Every accepted spelling, order and array form of these numbers has to come back as this one
    // text.
    const std::string written = R"({"scalePercent":98.5,"offsetXmm":-1.25,"offsetYmm":2.0})";
    // Both spellings fill the same field, so having both counts as a duplicate, and the error
    // names the one met second: offsetXMm followed by offsetXmm reports `offsetXmm`. A missing
    // offset is reported under its written name, whichever spelling the rest uses. With several
    // fields missing, the first in record order is named, so a lone offsetYmm reports
    // `scalePercent`. An unknown key is ignored once but refused when repeated.
    expect_reads<Adjustment>({
        {"written form", written, written},
        {"preset spelling", R"({"offsetYMm":2,"offsetXMm":-1.25,"scalePercent":98.5})", written},
        {"one of each", R"({"scalePercent":98.5,"offsetXMm":-1.25,"offsetYmm":2})", written},
        {"integers", R"({"scalePercent":100,"offsetXmm":0,"offsetYmm":-3})",
         R"({"scalePercent":100.0,"offsetXmm":0.0,"offsetYmm":-3.0})"},
        {"unknown keys ignored",
         R"({"note":"x","scalePercent":98.5,"offsetXmm":-1.25,"offsetYmm":2})", written},
        {"positional", "[98.5,-1.25,2]", written},
        {"both spellings of x", R"({"scalePercent":1,"offsetXMm":1,"offsetXmm":2,"offsetYmm":0})",
         "duplicate field `offsetXmm`"},
        {"both spellings of y", R"({"scalePercent":1,"offsetXmm":1,"offsetYmm":2,"offsetYMm":0})",
         "duplicate field `offsetYMm`"},
        {"repeated scale", R"({"scalePercent":1,"scalePercent":2,"offsetXmm":1,"offsetYmm":0})",
         "duplicate field `scalePercent`"},
        {"repeated unknown key", R"({"a":1,"a":2,"scalePercent":1,"offsetXmm":1,"offsetYmm":0})",
         "duplicate field `a`"},
        {"scale missing first", R"({"offsetYmm":0})", "missing field `scalePercent`"},
        {"x missing under its written name", R"({"scalePercent":1,"offsetYMm":0})",
         "missing field `offsetXmm`"},
        {"y missing under its written name", R"({"scalePercent":1,"offsetXMm":0})",
         "missing field `offsetYmm`"},
        {"null offset", R"({"scalePercent":1,"offsetXmm":null,"offsetYmm":0})",
         "invalid type: null"},
        {"text scale", R"({"scalePercent":"100","offsetXmm":0,"offsetYmm":0})",
         "invalid type: string"},
        {"short array", "[100,0]", "invalid length 2"},
        {"long array", "[100,0,0,0]", "invalid length 4"},
        {"not a record", "true", "invalid type: boolean"},
    });
}

TEST(TrialRecord, RoundTripsAndReadsThePositionalForm) {
    const std::string written =
        R"({"adjustment":{"scalePercent":98.5,"offsetXmm":-1.25,"offsetYmm":2.0},)"
        R"("expectedPreset":"sig","artworkSha256":"abc"})";
    EXPECT_EQ(json::to_compact(Trial{Adjustment{98.5, -1.25, 2}, "sig", "abc"}), written);
    // The object and array forms can be mixed, as in an adjustment array inside a keyed trial.
    // Only the offsets have a second spelling: "expectedpreset" counts as an unknown key, so the
    // real field is reported missing.
    expect_reads<Trial>({
        {"written form", written, written},
        {"keys in any order, preset spelling inside",
         R"({"artworkSha256":"abc","expectedPreset":"sig",)"
         R"("adjustment":{"scalePercent":98.5,"offsetXMm":-1.25,"offsetYMm":2}})",
         written},
        {"positional", R"([[98.5,-1.25,2],"sig","abc"])", written},
        {"short array", R"([[98.5,-1.25,2],"sig"])", "invalid length 2"},
        {"long array", R"([[98.5,-1.25,2],"sig","abc",1])", "invalid length 4"},
        {"null signature", R"({"adjustment":[1,0,0],"expectedPreset":null,"artworkSha256":"abc"})",
         "invalid type: null"},
        {"missing digest", R"({"adjustment":[1,0,0],"expectedPreset":"sig"})",
         "missing field `artworkSha256`"},
        {"case matters", R"({"adjustment":[1,0,0],"expectedpreset":"sig","artworkSha256":"abc"})",
         "missing field `expectedPreset`"},
    });
}

TEST(DraftOriginRecord, WritesNullAndReadsAMissingFingerprintAsNull) {
    const std::string without = R"({"presetId":"p1","signature":"sig","snapshotSha256":null})";
    const std::string with = R"({"presetId":"p1","signature":"sig","snapshotSha256":"missing:s1"})";
    EXPECT_EQ(json::to_compact(DraftOrigin{"p1", "sig", std::nullopt}), without);
    EXPECT_EQ(json::to_compact(DraftOrigin{"p1", "sig", "missing:s1"}), with);
    // Leaving out the fingerprint is allowed only in the keyed form. An array has no names to tell
    // which entry is absent, so it needs all three, with null for no fingerprint.
    expect_reads<DraftOrigin>({
        {"explicit null", without, without},
        {"key absent", R"({"signature":"sig","presetId":"p1"})", without},
        {"fingerprint", with, with},
        {"extra keys ignored", R"({"presetId":"p1","signature":"sig","v":2})", without},
        {"positional", R"(["p1","sig",null])", without},
        {"positional without the fingerprint", R"(["p1","sig"])", "invalid length 2"},
        {"long array", R"(["p1","sig",null,1])", "invalid length 4"},
        {"signature missing", R"({"presetId":"p1","snapshotSha256":null})",
         "missing field `signature`"},
        {"repeated key", R"({"presetId":"p1","presetId":"p2","signature":"sig"})",
         "duplicate field `presetId`"},
    });
}

// In the keyed form an absent clippingAccepted reads as false and an absent savedPresetId as null;
// the other three keys are required.
TEST(ReceiptRecord, WritesEveryKeyAndReadsTheDefaults) {
    const std::string trial =
        R"({"adjustment":{"scalePercent":98.5,"offsetXmm":-1.25,"offsetYmm":2.0},)"
        R"("expectedPreset":"sig","artworkSha256":"abc"})";
    // This text is what a receipt reads back to when both optional keys are left out.
    const std::string fresh = R"({"sourcePresetId":"caldraft-1","trial":)" + trial +
                              R"(,"jobId":"job-1","clippingAccepted":false,"savedPresetId":null})";
    const std::string saved =
        R"({"sourcePresetId":"caldraft-1","trial":)" + trial +
        R"(,"jobId":"job-1","clippingAccepted":true,"savedPresetId":"cal-job-1"})";
    const Trial sample{Adjustment{98.5, -1.25, 2}, "sig", "abc"};
    EXPECT_EQ(json::to_compact(Receipt{"caldraft-1", sample, "job-1", false, std::nullopt}), fresh);
    EXPECT_EQ(json::to_compact(Receipt{"caldraft-1", sample, "job-1", true, "cal-job-1"}), saved);

    const std::string positional_trial = R"([[98.5,-1.25,2],"sig","abc"])";
    // Absent and null differ for the clipping flag: absent means false, null is a type error.
    // Arrays get no defaults, so three or four entries are refused and five are needed. A fault
    // inside the trial surfaces with the trial's own message, naming `expectedPreset` before the
    // digest that is missing as well.
    expect_reads<Receipt>({
        {"fresh", fresh, fresh},
        {"saved", saved, saved},
        {"defaults when absent",
         R"({"jobId":"job-1","trial":)" + trial + R"(,"sourcePresetId":"caldraft-1"})", fresh},
        {"positional", R"(["caldraft-1",)" + positional_trial + R"(,"job-1",true,"cal-job-1"])",
         saved},
        {"positional of three", R"(["caldraft-1",)" + positional_trial + R"(,"job-1"])",
         "invalid length 3"},
        {"positional of four", R"(["caldraft-1",)" + positional_trial + R"(,"job-1",false])",
         "invalid length 4"},
        {"positional of six", R"(["caldraft-1",)" + positional_trial + R"(,"job-1",false,null,1])",
         "invalid length 6"},
        {"null clipping flag",
         R"({"sourcePresetId":"caldraft-1","trial":)" + trial +
             R"(,"jobId":"j","clippingAccepted":null})",
         "invalid type: null"},
        {"job missing", R"({"sourcePresetId":"caldraft-1","trial":)" + trial + "}",
         "missing field `jobId`"},
        {"damaged trial inside",
         R"({"sourcePresetId":"caldraft-1","trial":{"adjustment":[1,0,0]},"jobId":"j"})",
         "missing field `expectedPreset`"},
    });
}

}  // namespace
