/*
 * Pins the signature of a stored preset to one known digest and checks that edits to the preset or
 * its snapshot id give another. The cases start from one fixture, so changing any signed value in
 * it also means a new expected digest.
 */
#include "assistant/preset_signature.hpp"

#include <gtest/gtest.h>

namespace {

state::StoredPreset office_photo() {
    state::StoredPreset stored;
    stored.preset = {"p1",
                     "Photo",
                     "pr1",
                     "Office",
                     100,
                     false,
                     0,
                     -1.5,
                     std::nullopt,
                     true,
                     state::PrintSummary{"A4", 210, 297, "portrait", 1, "Office", std::nullopt},
                     {}};
    stored.snapshot_id = "s1";
    return stored;
}

// A fixed digest notices a change in how the preset is written out before hashing, which comparing
// two fresh signatures would miss.
TEST(PresetSignature, IsTheDigestOfTheCanonicalForm) {
    EXPECT_EQ(assistant::preset_signature(office_photo()),
              "377ce1cdbc071797455585453b465fb52386d83c4fa108aaf9befca29098c2d2");
}

TEST(PresetSignature, EveryChangeOfThePresetChangesIt) {
    const std::string original = assistant::preset_signature(office_photo());
    // Each call edits its own fresh preset, so the edits do not add up.
    auto changed = [&](auto edit) {
        state::StoredPreset preset = office_photo();
        edit(preset);
        return assistant::preset_signature(preset);
    };
    EXPECT_NE(original, changed([](auto& p) { p.preset.name = "Photo 2"; }));
    EXPECT_NE(original, changed([](auto& p) { p.preset.id = "p2"; }));
    EXPECT_NE(original, changed([](auto& p) { p.preset.calibration_crop = true; }));
    EXPECT_NE(original, changed([](auto& p) { p.snapshot_id = "s2"; }));
    EXPECT_NE(original, changed([](auto& p) {
                  p.preset.color_management.rendering_intent = color::RenderingIntent::Saturation;
              }));
    // An edit that does nothing keeps the signature, so the differences above come from the edits
    // and not from the hashing.
    EXPECT_EQ(original, changed([](auto&) {}));
}

}  // namespace
