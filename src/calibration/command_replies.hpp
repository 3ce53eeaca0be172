#pragma once
// The answers of the calibration commands, written in the order of their fields.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "calibration/records.hpp"
#include "json/record.hpp"
#include "native/records/document_info.hpp"
#include "state/preset.hpp"

namespace calibration {

// calibration_settings: whether the user confirmed new driver settings, and the draft as it is.
struct DraftSettings {
    bool saved = false;
    state::Preset preset;
};

// calibration_ruler: the written PDF and the length its axes must measure.
struct Ruler {
    std::string path;
    double expected_length_mm = 0;
};

// calibration_prepare: the preview, what the engine measured, and the trial to print it with.
struct Prepared {
    std::vector<std::uint8_t> png;
    native::DocumentInfo document;
    Trial trial;
};

}  // namespace calibration

template <>
struct json::Record<calibration::DraftSettings> {
    static constexpr std::string_view name = "DraftSettings";
    static auto fields() {
        using D = calibration::DraftSettings;
        return std::tuple{required("saved", &D::saved), required("preset", &D::preset)};
    }
};

template <>
struct json::Record<calibration::Ruler> {
    static constexpr std::string_view name = "Ruler";
    static auto fields() {
        using R = calibration::Ruler;
        return std::tuple{required("path", &R::path),
                          required("expectedLengthMm", &R::expected_length_mm)};
    }
};

template <>
struct json::Record<calibration::Prepared> {
    static constexpr std::string_view name = "Prepared";
    static auto fields() {
        using P = calibration::Prepared;
        return std::tuple{required("png", &P::png), required("document", &P::document),
                          required("trial", &P::trial)};
    }
};
