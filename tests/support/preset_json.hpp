/*
 * Builds state-file JSON in memory in two steps: one function makes a preset entry from a few
 * variable values and otherwise fixed settings, the other wraps the collected entries in the
 * top-level fields and returns indented text.
 */
#pragma once
// A stored preset as state.json holds it, on a test printer queue, for the host tests.
#include <nlohmann/json.hpp>
#include <string>

#include "platform/crypto_sha256.hpp"

namespace testing_support {

// The defaults describe a saved preset on 6 by 8 inch paper: 6 * 25.4 = 152.4 mm and 8 * 25.4 =
// 203.2 mm.
struct PresetShape {
    double width_mm = 152.4;
    double height_mm = 203.2;
    bool saved = true;
    double png_dpi = 300.0;
};

inline nlohmann::json preset_json(const std::string& id, const std::string& queue,
                                  PresetShape shape = {}) {
    using Json = nlohmann::json;
    // The paper name stays "6x8" whatever width and height the shape carries.
    const Json summary = {{"paperName", "6x8"},
                          {"paperWidthMm", shape.width_mm},
                          {"paperHeightMm", shape.height_mm},
                          {"orientation", "portrait"},
                          {"copies", 1},
                          {"printerName", queue},
                          {"colorMode", "color"}};
    // The saved flag drives three fields together: when it is false, settingsReady is false and
    // both summary and snapshotId are null. The printer id hashes the queue name, so presets on
    // one queue share it.
    return {{"preset",
             {{"id", id},
              {"name", id + " name"},
              {"printerId", "win-" + platform::sha256_hex(queue)},
              {"printerName", queue},
              {"scalePercent", 100.0},
              {"offsetXMm", 0.0},
              {"offsetYMm", 0.0},
              {"pngDpi", shape.png_dpi},
              {"settingsReady", shape.saved},
              {"summary", shape.saved ? summary : Json(nullptr)},
              {"colorManagement",
               {{"mode", "printer"},
                {"profileId", nullptr},
                {"renderingIntent", "perceptual"},
                {"blackPointCompensation", false},
                {"driverColorManagementDisabled", false}}}}},
            {"snapshotId", shape.saved ? Json("snapshot-" + id) : Json(nullptr)}};
}

// A state.json holding these presets, none selected and no jobs.
inline std::string state_file_json(nlohmann::json presets) {
    return nlohmann::json({{"schemaVersion", 1},
                           {"presets", std::move(presets)},
                           {"selectedPresetId", nullptr},
                           {"jobs", nlohmann::json::array()}})
        .dump(2);
}

}  // namespace testing_support
