/*
 * Checks the JSON form of the color settings and the rules that decide whether they can be used
 * for an output. Written records are compared as whole texts, so member order and explicit nulls
 * count. The output rules run from a table: each row starts from the same valid settings and print
 * summary, edits them in place and names the expected refusal, if there is one.
 */
#include "color/records/color_management.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "state/preset.hpp"

namespace {

// A record can be read from an object or from an array in field order, and what is left out takes
// its default. In the array of three, the third value sets the rendering intent and the two flags
// keep their defaults.
TEST(ColorManagementRecord, ReadsDefaultsPositionsAndRefusesOtherSpellings) {
    auto empty_object = json::from_text<color::ColorManagement>("{}");
    auto empty_array = json::from_text<color::ColorManagement>("[]");
    ASSERT_TRUE(empty_object.ok());
    ASSERT_TRUE(empty_array.ok());
    const std::string defaults =
        R"({"mode":"printer","profileId":null,"renderingIntent":"perceptual","blackPointCompensation":false,"driverColorManagementDisabled":false})";
    EXPECT_EQ(json::to_compact(*empty_object), defaults);
    EXPECT_EQ(json::to_compact(*empty_array), defaults);

    auto positional =
        json::from_text<color::ColorManagement>(R"(["application","icc-x","saturation"])");
    ASSERT_TRUE(positional.ok());
    EXPECT_EQ(positional->rendering_intent, color::RenderingIntent::Saturation);

    // The array of six is refused for its length, although its first element is no mode either, as
    // the row with mode 1 shows. A flag may be left out but not given as null.
    const char* refused[][2] = {
        {"[1,2,3,4,5,6]", "invalid length 6, expected struct ColorManagement with 5 elements"},
        {R"({"renderingIntent":"relative"})",
         "unknown variant `relative`, expected one of `perceptual`, `relativeColorimetric`, "
         "`saturation`, `absoluteColorimetric`"},
        {R"({"mode":"Application"})",
         "unknown variant `Application`, expected `printer` or `application`"},
        {R"({"mode":1})", "invalid type: integer `1`, expected enum ColorMode"},
        {R"({"mode":"printer","mode":"printer"})", "duplicate field `mode`"},
        {R"({"blackPointCompensation":null})", "invalid type: null, expected a boolean"},
    };
    for (const auto& [text, error] : refused) {
        auto result = json::from_text<color::ColorManagement>(text);
        ASSERT_FALSE(result.ok()) << text;
        // The message may go on after the expected text, so its start alone is compared.
        EXPECT_TRUE(result.error().starts_with(error)) << result.error();
    }
}

TEST(ColorManagementRecord, NativeRecordWritesThePathLast) {
    EXPECT_EQ(
        json::to_compact(color::NativeColorManagement{}),
        R"({"mode":"printer","profileId":null,"renderingIntent":"perceptual","blackPointCompensation":false,)"
        R"("driverColorManagementDisabled":false,"profilePath":null})");
    // An unknown member is passed over, and a missing profilePath reads as no path.
    auto read =
        json::from_text<color::NativeColorManagement>(R"({"mode":"application","other":1})");
    ASSERT_TRUE(read.ok());
    EXPECT_FALSE(read->profile_path.has_value());
}

// A null error means that validate_output must accept the edited values.
struct OutputCase {
    const char* what;
    std::function<void(color::ColorManagement&, std::optional<state::PrintSummary>&)> edit;
    const char* error;
};

// Rows with two faults fix the order of the checks: with black point compensation on and no
// profile, the black point text must win; with the driver flag off and a monochrome summary, the
// driver text must win. The identifier's form is checked in printer mode too, where 65 digits are
// refused but black point compensation passes. The color mode is compared exactly, so "Monochrome"
// is not taken for "monochrome".
TEST(ColorManagementRecord, ValidateOutputChecksInOrder) {
    const std::string id = "icc-" + std::string(64, '0');
    const char* kBlackPoint =
        "Windows ICM does not expose explicit black point compensation. Disable it in this Windows "
        "preset.";
    const char* kNoProfile = "Choose an ICC profile for application-managed color.";
    const char* kDriver =
        "Confirm that driver color correction is disabled in the saved printer settings before "
        "using application-managed color.";
    const char* kMonochrome =
        "This preset is set to Black & White. Select Color in Printer settings before using an RGB "
        "output ICC profile.";
    const OutputCase cases[] = {
        {"ready application", [](auto&, auto&) {}, nullptr},
        {"empty identifier", [](auto& c, auto&) { c.profile_id = ""; },
         "Choose an installed or imported ICC profile."},
        {"65 digits in printer mode",
         [](auto& c, auto&) {
             c.mode = color::ColorMode::Printer;
             c.profile_id = "icc-" + std::string(65, '0');
         },
         "Choose an installed or imported ICC profile."},
        {"printer mode with black point",
         [](auto& c, auto&) {
             c.mode = color::ColorMode::Printer;
             c.black_point_compensation = true;
         },
         nullptr},
        {"black point before missing profile",
         [](auto& c, auto&) {
             c.black_point_compensation = true;
             c.profile_id.reset();
         },
         kBlackPoint},
        {"no profile", [](auto& c, auto&) { c.profile_id.reset(); }, kNoProfile},
        {"driver flag before monochrome",
         [](auto& c, auto& s) {
             c.driver_color_management_disabled = false;
             s->color_mode = "monochrome";
         },
         kDriver},
        {"monochrome", [](auto&, auto& s) { s->color_mode = "monochrome"; }, kMonochrome},
        {"Monochrome passes", [](auto&, auto& s) { s->color_mode = "Monochrome"; }, nullptr},
        {"no colour mode", [](auto&, auto& s) { s->color_mode.reset(); }, nullptr},
        {"no summary", [](auto&, auto& s) { s.reset(); }, nullptr},
    };
    for (const OutputCase& c : cases) {
        // The last two values turn black point compensation off and confirm that driver color
        // management is disabled. Unedited, these settings pass, as the first row checks.
        color::ColorManagement settings{color::ColorMode::Application, id,
                                        color::RenderingIntent::Perceptual, false, true};
        std::optional<state::PrintSummary> summary =
            state::PrintSummary{"A4", 210, 297, "portrait", 1, "P", "color"};
        c.edit(settings, summary);
        Status result = settings.validate_output(summary);
        if (c.error == nullptr) {
            EXPECT_TRUE(result.ok()) << c.what << ": " << result.error();
        } else {
            // The error is read on failure alone; a wrongly accepted row shows up as "(passed)",
            // which equals none of the expected texts.
            EXPECT_EQ(result.ok() ? "(passed)" : result.error(), c.error) << c.what;
        }
    }
}

}  // namespace
