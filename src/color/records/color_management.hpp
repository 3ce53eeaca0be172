/*
 * Defines the colour choices as plain structs and maps them to JSON. ColorManagement holds the
 * settings and can validate them, while NativeColorManagement repeats them and adds the path of a
 * profile. The json specialisations at the end give each enum value its text and each field its
 * key, so the C++ names can change without changing the JSON.
 */
#pragma once
// A preset's colour settings and the colour record of a print request.
#include <optional>
#include <string>

#include "json/record.hpp"
#include "platform/result.hpp"

namespace state {
// A declaration is enough, since validate_output only takes a reference to an optional of it; the
// full type is needed where that method is defined.
struct PrintSummary;
}

namespace color {

enum class ColorMode { Printer, Application };

// The position in this list is the intent code the colour transform takes.
enum class RenderingIntent { Perceptual, RelativeColorimetric, Saturation, AbsoluteColorimetric };

// "icc-" and 64 lowercase hexadecimal digits.
bool is_managed_profile_id(std::string_view id);

struct ColorManagement {
    // The defaults form a valid record: printer mode with no profile passes validate().
    ColorMode mode = ColorMode::Printer;
    std::optional<std::string> profile_id;
    RenderingIntent rendering_intent = RenderingIntent::Perceptual;
    bool black_point_compensation = false;
    bool driver_color_management_disabled = false;

    // Looks only at the id's form, so success does not mean that the profile is in the store.
    Status validate() const;
    // Defined beside its one caller (native_color.cpp), which has the preset's print summary.
    Status validate_output(const std::optional<state::PrintSummary>& summary) const;
};

// Shares no base with ColorManagement, so a setting added there does not appear here until it is
// added to this struct and to its JSON record as well.
struct NativeColorManagement {
    ColorMode mode = ColorMode::Printer;
    std::optional<std::string> profile_id;
    RenderingIntent rendering_intent = RenderingIntent::Perceptual;
    bool black_point_compensation = false;
    bool driver_color_management_disabled = false;
    std::optional<std::string> profile_path;
};

}  // namespace color

// These texts are the JSON form of the modes; changing one makes documents written with the old
// text unreadable as that mode.
template <>
struct json::Enum<color::ColorMode> {
    static constexpr std::string_view name = "ColorMode";
    static constexpr std::array variants{
        std::pair{color::ColorMode::Printer, std::string_view("printer")},
        std::pair{color::ColorMode::Application, std::string_view("application")}};
};

// JSON carries the text and not the number: RelativeColorimetric has the value 1 in code but is
// "relativeColorimetric" in a document.
template <>
struct json::Enum<color::RenderingIntent> {
    static constexpr std::string_view name = "RenderingIntent";
    static constexpr std::array variants{
        std::pair{color::RenderingIntent::Perceptual, std::string_view("perceptual")},
        std::pair{color::RenderingIntent::RelativeColorimetric,
                  std::string_view("relativeColorimetric")},
        std::pair{color::RenderingIntent::Saturation, std::string_view("saturation")},
        std::pair{color::RenderingIntent::AbsoluteColorimetric,
                  std::string_view("absoluteColorimetric")}};
};

template <>
struct json::Record<color::ColorManagement> {
    static constexpr std::string_view name = "ColorManagement";
    static auto fields() {
        using C = color::ColorManagement;
        return std::tuple{
            json::defaulted("mode", &C::mode), json::optional("profileId", &C::profile_id),
            json::defaulted("renderingIntent", &C::rendering_intent),
            json::defaulted("blackPointCompensation", &C::black_point_compensation),
            json::defaulted("driverColorManagementDisabled", &C::driver_color_management_disabled)};
    }
};

// The first five keys match those of ColorManagement, and profilePath is the only addition.
template <>
struct json::Record<color::NativeColorManagement> {
    static constexpr std::string_view name = "NativeColorManagement";
    static auto fields() {
        using C = color::NativeColorManagement;
        return std::tuple{
            json::defaulted("mode", &C::mode),
            json::optional("profileId", &C::profile_id),
            json::defaulted("renderingIntent", &C::rendering_intent),
            json::defaulted("blackPointCompensation", &C::black_point_compensation),
            json::defaulted("driverColorManagementDisabled", &C::driver_color_management_disabled),
            json::optional("profilePath", &C::profile_path)};
    }
};
