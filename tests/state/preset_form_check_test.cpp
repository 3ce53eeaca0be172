/*
 * Table test for PresetInput::validate: each case edits a fresh passing form and expects either
 * success or one exact message. Where a case breaks two fields, the message shows which rule is
 * checked first, because only one is reported. Together these pairs fix the order profile,
 * offsets, name, printer, scale, resolution, with the identifier also ahead of the name.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "state/preset.hpp"

namespace {

// The messages are compared word for word, so a change to a text in the validation has to be
// repeated here.
const char* kOffsets = "Printer offsets must be between -50 and 50 mm.";
const char* kId = "Invalid preset identifier.";
const char* kName = "Enter a preset name between 1 and 100 characters.";
const char* kPrinter = "Choose a printer for this preset.";
const char* kScale = "Scale must be between 10% and 200%.";
const char* kDpi =
    "PNG resolution must be between 1 and 9600 DPI, or left blank to use the file metadata.";
const char* kProfile = "Choose an installed or imported ICC profile.";

// Sets just the name and the printer. The other fields keep their defaults, and the first case
// proves that those pass.
state::PresetInput valid_form() {
    state::PresetInput form;
    form.name = "Photo";
    form.printer_id = "win-abc";
    return form;
}

struct Case {
    const char* what;
    // Changes the form in place, and runs inside the loop below, while the hex64 captured by
    // reference still exists.
    std::function<void(state::PresetInput&)> edit;
    const char* error;  // nullptr: passes
};

TEST(PresetFormCheck, RulesInTheirOrder) {
    const std::string hex64(64, 'a');
    // Limits are probed from both sides: 10 passes and 9.99 fails, 50 passes and 50.001 fails. NaN
    // has its own case because every ordered comparison with it is false, so a test for "below 10
    // or above 200" would let it through. The name cases show that length is measured before
    // trimming: 100 letters plus a space make 101 and fail, though "  a  " passes.
    const Case cases[] = {
        {"valid", [](auto&) {}, nullptr},
        {"scale 10", [](auto& f) { f.scale_percent = 10; }, nullptr},
        {"scale 200", [](auto& f) { f.scale_percent = 200; }, nullptr},
        {"scale 9.99", [](auto& f) { f.scale_percent = 9.99; }, kScale},
        {"scale 200.01", [](auto& f) { f.scale_percent = 200.01; }, kScale},
        {"scale NaN", [](auto& f) { f.scale_percent = std::nan(""); }, kScale},
        {"offset -50", [](auto& f) { f.offset_x_mm = -50; }, nullptr},
        {"offset 50", [](auto& f) { f.offset_y_mm = 50; }, nullptr},
        {"offset 50.001", [](auto& f) { f.offset_y_mm = 50.001; }, kOffsets},
        {"offset infinite", [](auto& f) { f.offset_x_mm = INFINITY; }, kOffsets},
        {"dpi absent", [](auto& f) { f.png_dpi.reset(); }, nullptr},
        {"dpi 0", [](auto& f) { f.png_dpi = 0; }, kDpi},
        {"dpi 1", [](auto& f) { f.png_dpi = 1; }, nullptr},
        {"dpi 9600", [](auto& f) { f.png_dpi = 9600; }, nullptr},
        {"dpi 9600.5", [](auto& f) { f.png_dpi = 9600.5; }, kDpi},
        {"one letter in spaces", [](auto& f) { f.name = "  a  "; }, nullptr},
        {"100 letters", [](auto& f) { f.name = std::string(100, 'a'); }, nullptr},
        {"100 accented letters",
         [](auto& f) {
             f.name.clear();
             // 100 characters of two bytes each make 200 bytes. The form passes, so the limit
             // counts characters, not bytes.
             for (int i = 0; i < 100; ++i)
                 f.name += "\xc3\xa9";
         },
         nullptr},
        {"100 letters and a space", [](auto& f) { f.name = std::string(100, 'a') + " "; }, kName},
        {"blank name", [](auto& f) { f.name = " \t "; }, kName},
        {"name only no-break spaces", [](auto& f) { f.name = "\xc2\xa0\xe3\x80\x80"; }, kName},
        {"name with tab", [](auto& f) { f.name = "a\tb"; }, kName},
        {"name with line break", [](auto& f) { f.name = "a\nb"; }, kName},
        {"name with C1 control",
         [](auto& f) {
             // The bytes c2 85 encode the control character U+0085. The literal is split because
             // "\x85b" would take the b as a further hex digit.
             f.name =
                 "a\xc2\x85"
                 "b";
         },
         kName},
        {"printer with space", [](auto& f) { f.printer_id = "win 1"; }, kPrinter},
        {"printer empty", [](auto& f) { f.printer_id = ""; }, kPrinter},
        {"printer 255 bytes", [](auto& f) { f.printer_id = std::string(255, 'p'); }, nullptr},
        {"printer 256 bytes", [](auto& f) { f.printer_id = std::string(256, 'p'); }, kPrinter},
        {"printer with no-break space",
         [](auto& f) {
             // Split for the same reason. c2 a0 is the no-break space U+00A0, which is refused
             // just like the plain space in "win 1".
             f.printer_id =
                 "a\xc2\xa0"
                 "b";
         },
         kPrinter},
        {"id with dot", [](auto& f) { f.id = "a.b"; }, kId},
        {"id 101 letters", [](auto& f) { f.id = std::string(101, 'a'); }, kId},
        {"profile upper case",
         [&](auto& f) { f.color_management.profile_id = "icc-" + std::string(64, 'A'); }, kProfile},
        {"profile 63 digits",
         [&](auto& f) { f.color_management.profile_id = "icc-" + std::string(63, 'a'); }, kProfile},
        {"no profile in application mode",
         [](auto& f) { f.color_management.mode = color::ColorMode::Application; }, nullptr},
        {"well-formed profile", [&](auto& f) { f.color_management.profile_id = "icc-" + hex64; },
         nullptr},
        {"offsets before name",
         [](auto& f) {
             // 60 is beyond the limit of 50 and the name is empty, so both rules are broken and
             // the offsets message has to win.
             f.offset_x_mm = 60;
             f.name = "";
         },
         kOffsets},
        {"profile before offsets",
         [](auto& f) {
             f.offset_x_mm = 60;
             // A profile that is present but empty counts as malformed, while an absent one
             // passes, even in application mode.
             f.color_management.profile_id = "";
         },
         kProfile},
        {"id before name",
         [](auto& f) {
             // The space makes the identifier invalid.
             f.id = "x y";
             f.name = "";
         },
         kId},
        {"name before printer",
         [](auto& f) {
             f.name = "";
             f.printer_id = "";
         },
         kName},
        {"printer before scale",
         [](auto& f) {
             f.printer_id = "";
             // 0 lies below the minimum of 10.
             f.scale_percent = 0;
         },
         kPrinter},
        {"scale before dpi",
         [](auto& f) {
             f.scale_percent = 0;
             // 0 is refused, although leaving the resolution out is fine.
             f.png_dpi = 0;
         },
         kScale},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so no edit leaks into the next.
        state::PresetInput form = valid_form();
        c.edit(form);
        Status result = form.validate();
        if (c.error == nullptr) {
            // The streamed message is evaluated only when the check fails, so error() is not
            // called on a success.
            EXPECT_TRUE(result.ok()) << c.what << ": " << result.error();
        } else {
            // "(passed)" stands in when validation wrongly succeeds, so that error() is read only
            // from a failed result and the output says what happened.
            EXPECT_EQ(result.ok() ? "(passed)" : result.error(), c.error) << c.what;
        }
    }
}

}  // namespace
