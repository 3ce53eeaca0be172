/*
 * Fixes the JSON form of preset records, both as written by json::to_compact and as read by
 * json::from_text or json::from_tree. office_photo() and its exact text are the shared reference:
 * tests change a field of the one or a piece of the other and look at the outcome. On the reading
 * side they cover required and defaulted fields, unknown and repeated keys, and the wording of
 * errors.
 */
#include <gtest/gtest.h>

#include "json/tree.hpp"
#include "state/preset.hpp"

namespace {

// Has to match the text below. Fields not set here show up there with their defaults, such as an
// offsetXMm of 0.0 and a pngDpi of null.
state::StoredPreset office_photo() {
    state::StoredPreset stored;
    stored.preset.id = "p1";
    stored.preset.name = "Photo";
    stored.preset.printer_id = "pr1";
    stored.preset.printer_name = "Office";
    stored.preset.scale_percent = 100;
    stored.preset.offset_y_mm = -1.5;
    stored.preset.settings_ready = true;
    stored.preset.summary =
        state::PrintSummary{"A4", 210, 297, "portrait", 1, "Office", std::nullopt};
    stored.snapshot_id = "s1";
    return stored;
}

// Key order and number form count here: the scale is written as 100.0 but copies as 1, and absent
// values appear as null. Adjacent literals are joined without any character between them.
constexpr std::string_view kOfficePhotoCanonical =
    R"({"preset":{"id":"p1","name":"Photo","printerId":"pr1","printerName":"Office","scalePercent":100.0,)"
    R"("offsetXMm":0.0,"offsetYMm":-1.5,"pngDpi":null,"settingsReady":true,"summary":{"paperName":"A4",)"
    R"("paperWidthMm":210.0,"paperHeightMm":297.0,"orientation":"portrait","copies":1,"printerName":"Office",)"
    R"("colorMode":null},"colorManagement":{"mode":"printer","profileId":null,"renderingIntent":"perceptual",)"
    R"("blackPointCompensation":false,"driverColorManagementDisabled":false}},"snapshotId":"s1"})";

TEST(PresetRecords, CanonicalFormIsFixedByteForByte) {
    EXPECT_EQ(json::to_compact(office_photo()), kOfficePhotoCanonical);
    // Reading the text and writing it again must give the same bytes, so no field is lost or
    // altered on the way in.
    auto back = json::from_text<state::StoredPreset>(kOfficePhotoCanonical);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(json::to_compact(*back), kOfficePhotoCanonical);
}

TEST(PresetRecords, CalibrationCropIsWrittenOnlyWhenTrueBetweenScaleAndOffset) {
    state::StoredPreset stored = office_photo();
    // When false, the key is left out altogether, unlike driverColorManagementDisabled, which is
    // written as false.
    EXPECT_EQ(json::to_compact(stored).find("calibrationCrop"), std::string::npos);
    stored.preset.calibration_crop = true;
    std::string text = json::to_compact(stored);
    EXPECT_NE(text.find(R"("scalePercent":100.0,"calibrationCrop":true,"offsetXMm":0.0)"),
              std::string::npos);
    auto back = json::from_text<state::StoredPreset>(text);
    ASSERT_TRUE(back.ok());
    EXPECT_TRUE(back->preset.calibration_crop);
}

TEST(PresetRecords, AbsentSnapshotIsWrittenAsNullAndReadsBackAbsent) {
    state::StoredPreset stored = office_photo();
    stored.snapshot_id.reset();
    std::string text = json::to_compact(stored);
    // snapshotId is the last key, and an absent snapshot still writes it.
    EXPECT_TRUE(text.ends_with(R"(,"snapshotId":null})"));
    auto back = json::from_text<state::StoredPreset>(text);
    ASSERT_TRUE(back.ok());
    EXPECT_FALSE(back->snapshot_id.has_value());
}

TEST(PresetRecords, TextsAreEscapedOnlyWhereTheyMustBe) {
    state::StoredPreset stored = office_photo();
    stored.preset.name = "Fine \"art\"\tPr\xc3\xa9sident/\x7f\x1f";
    EXPECT_NE(json::to_compact(stored).find(R"("name":"Fine \"art\"\tPr)"
                                            "\xc3\xa9"
                                            R"(sident/)"
                                            "\x7f"
                                            R"(\u001f")"),
              std::string::npos);
}

struct ReadCase {
    const char* what;
    std::string text;
    const char* error;  // nullptr: reads
};

// Removes the key from the nested preset object, not from the outer record, by parsing the
// reference text and writing it out again.
std::string preset_without(std::string_view key) {
    auto tree = json::Tree::parse(kOfficePhotoCanonical);
    tree["preset"].erase(std::string(key));
    return json::dump_compact(tree);
}

TEST(PresetRecords, StoredPresetReadingRules) {
    // The number passed to replace is the length of the text searched for, as in 10 for "copies":1
    // with its quotes, and must change along with it. An integer is accepted for the scale, but
    // 1.0 is refused for copies. In the repeated-key case the duplicate is reported although the
    // empty preset after it also lacks its required fields.
    const ReadCase cases[] = {
        {"settingsReady missing", preset_without("settingsReady"), "missing field `settingsReady`"},
        {"scalePercent missing", preset_without("scalePercent"), "missing field `scalePercent`"},
        {"offsetXMm missing takes 0", preset_without("offsetXMm"), nullptr},
        {"colorManagement missing takes defaults", preset_without("colorManagement"), nullptr},
        {"unknown key",
         R"({"extra":[1,{"a":2}],"preset":)" +
             json::dump_compact(json::Tree::parse(kOfficePhotoCanonical)["preset"]) + "}",
         nullptr},
        {"copies 1.0",
         std::string(kOfficePhotoCanonical)
             .replace(std::string(kOfficePhotoCanonical).find("\"copies\":1"), 10,
                      "\"copies\":1.0"),
         "invalid type: floating point `1.0`, expected u32"},
        {"null preset", R"({"preset":null})", "invalid type: null, expected struct Preset"},
        {"null name",
         std::string(kOfficePhotoCanonical)
             .replace(std::string(kOfficePhotoCanonical).find("\"Photo\""), 7, "null"),
         "invalid type: null, expected a string"},
        {"scale as integer",
         std::string(kOfficePhotoCanonical)
             .replace(std::string(kOfficePhotoCanonical).find("100.0"), 5, "100"),
         nullptr},
        {"unknown colour mode",
         std::string(kOfficePhotoCanonical)
             .replace(std::string(kOfficePhotoCanonical).find("\"printer\""), 9, "\"Printer\""),
         "unknown variant `Printer`, expected `printer` or `application`"},
        {"repeated key", R"({"snapshotId":"a","snapshotId":"b","preset":{}})",
         "duplicate field `snapshotId`"},
        {"not an object", R"("p1")", "invalid type: string \"p1\", expected struct StoredPreset"},
    };
    for (const ReadCase& c : cases) {
        auto result = json::from_text<state::StoredPreset>(c.text);
        if (c.error == nullptr) {
            EXPECT_TRUE(result.ok()) << c.what << ": " << result.error();
            continue;
        }
        ASSERT_FALSE(result.ok()) << c.what;
        // Only the start is compared, because the position follows the message.
        EXPECT_TRUE(result.error().starts_with(c.error)) << c.what << ": " << result.error();
        // Each text is a single line, so the line is 1; the column differs by case and is left
        // open.
        EXPECT_NE(result.error().find(" at line 1 column "), std::string::npos) << c.what;
    }
}

TEST(PresetRecords, PresetInputFromTreeTakesItsDefaults) {
    // An id of null reads the same as no id, and everything except the name and the printer falls
    // back to its default.
    auto input = json::from_tree<state::PresetInput>(
        json::Tree{{"name", "A"}, {"printerId", "win-1"}, {"id", nullptr}});
    ASSERT_TRUE(input.ok()) << input.error();
    EXPECT_FALSE(input->id.has_value());
    EXPECT_EQ(input->scale_percent, 100.0);
    EXPECT_EQ(input->offset_x_mm, 0.0);
    EXPECT_EQ(input->offset_y_mm, 0.0);
    EXPECT_FALSE(input->png_dpi.has_value());
    EXPECT_EQ(input->color_management.mode, color::ColorMode::Printer);
    EXPECT_EQ(input->color_management.rendering_intent, color::RenderingIntent::Perceptual);

    auto missing = json::from_tree<state::PresetInput>(json::Tree{{"name", "A"}});
    ASSERT_FALSE(missing.ok());
    // An exact comparison works here: a tree has no text position to append, unlike the errors
    // from from_text above.
    EXPECT_EQ(missing.error(), "missing field `printerId`");
}

TEST(PresetRecords, SummaryWithoutColourModeIsWrittenBackWithNull) {
    // The text has no colorMode key at all, and whole numbers for the paper size; both are
    // accepted.
    auto summary = json::from_text<state::PrintSummary>(
        R"({"paperName":"A4","paperWidthMm":210,"paperHeightMm":297,"orientation":"portrait","copies":1,"printerName":"P"})");
    ASSERT_TRUE(summary.ok()) << summary.error();
    EXPECT_FALSE(summary->color_mode.has_value());
    // Missing on reading, null on writing: the written form names the key even when there is no
    // value.
    EXPECT_TRUE(json::to_compact(*summary).ends_with(R"("colorMode":null})"));
}

}  // namespace
