#pragma once
// The records of a print-size calibration: a trial correction, what a test sheet was prepared
// against, what a draft was copied from, and the receipt of a confirmed test submission. Every
// writer emits compact JSON in the order of the fields below.
#include <optional>
#include <string>
#include <tuple>

#include "json/record.hpp"
#include "platform/result.hpp"
#include "state/preset.hpp"

namespace calibration {

struct Adjustment {
    double scale_percent = 100;
    double offset_x_mm = 0;
    double offset_y_mm = 0;

    // The preset with this scale and these offsets, and cropping at the paper's edge allowed.
    Result<state::StoredPreset> applied(const state::StoredPreset& preset) const;
};

struct Trial {
    Adjustment adjustment;
    std::string expected_preset;  // preset signature of the source record when it was prepared
    std::string artwork_sha256;   // digest of the template that was previewed

    // The trial version of the preset, refused when the preset or the trial is stale or malformed.
    Result<state::StoredPreset> apply(const state::StoredPreset& preset) const;
};

struct DraftOrigin {
    std::string preset_id;
    std::string signature;
    std::optional<std::string> snapshot_sha256;
};

struct Receipt {
    std::string source_preset_id;
    Trial trial;
    std::string job_id;
    bool clipping_accepted = false;
    std::optional<std::string> saved_preset_id;
};

namespace detail {

// Field tables of the records whose array form must list every field: the generic array reader
// would fill a missing tail of defaulted fields, so their codecs check the length first.
struct DraftOriginFields : DraftOrigin {};
struct ReceiptFields : Receipt {};

template <class Fields, class T>
struct ExactPositionalCodec {
    static std::string expected() { return json::Codec<Fields>::expected(); }

    static Result<T> read(const json::Value& value, const json::ReadContext& context) {
        constexpr size_t count = json::Codec<Fields>::field_count;
        if (value.kind == json::Kind::Array && value.items.size() != count) {
            return context.at(value, "invalid length " + std::to_string(value.items.size()) +
                                         ", expected " + expected() + " with " +
                                         std::to_string(count) + " elements");
        }
        Fields fields = TRY(json::Codec<Fields>::read(value, context));
        return T(std::move(fields));
    }

    static void write(json::Writer& writer, const T& value) {
        json::Codec<Fields>::write(writer, Fields{value});
    }
};

}  // namespace detail
}  // namespace calibration

// Written with "offsetXmm" and "offsetYmm"; the preset's spellings "offsetXMm" and "offsetYMm" are
// read too, and both spellings of one offset in one object count as a repeated key.
template <>
struct json::Codec<calibration::Adjustment> {
    static std::string expected() { return "struct Adjustment"; }
    static Result<calibration::Adjustment> read(const Value& value, const ReadContext& context);
    static void write(Writer& writer, const calibration::Adjustment& adjustment);
};

template <>
struct json::Record<calibration::Trial> {
    static constexpr std::string_view name = "Trial";
    static auto fields() {
        using T = calibration::Trial;
        return std::tuple{json::required("adjustment", &T::adjustment),
                          json::required("expectedPreset", &T::expected_preset),
                          json::required("artworkSha256", &T::artwork_sha256)};
    }
};

template <>
struct json::Record<calibration::detail::DraftOriginFields> {
    static constexpr std::string_view name = "DraftOrigin";
    static auto fields() {
        using O = calibration::DraftOrigin;
        return std::tuple{json::required("presetId", &O::preset_id),
                          json::required("signature", &O::signature),
                          json::optional("snapshotSha256", &O::snapshot_sha256)};
    }
};

template <>
struct json::Record<calibration::detail::ReceiptFields> {
    static constexpr std::string_view name = "Receipt";
    static auto fields() {
        using R = calibration::Receipt;
        return std::tuple{json::required("sourcePresetId", &R::source_preset_id),
                          json::required("trial", &R::trial), json::required("jobId", &R::job_id),
                          json::defaulted("clippingAccepted", &R::clipping_accepted),
                          json::optional("savedPresetId", &R::saved_preset_id)};
    }
};

template <>
struct json::Codec<calibration::DraftOrigin>
    : calibration::detail::ExactPositionalCodec<calibration::detail::DraftOriginFields,
                                                calibration::DraftOrigin> {};

template <>
struct json::Codec<calibration::Receipt>
    : calibration::detail::ExactPositionalCodec<calibration::detail::ReceiptFields,
                                                calibration::Receipt> {};
