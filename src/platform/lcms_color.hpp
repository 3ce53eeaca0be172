#pragma once
// The colour system: ICC profiles, their headers, the standard sRGB profile and transforms between
// profiles, backed by LittleCMS 2. Every profile and transform owns its own LittleCMS context, so
// values made on different threads share nothing.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "platform/result.hpp"

namespace platform {

// The header fields of an ICC profile, as the four-byte signatures stored in the file.
struct ColorProfileHeader {
    std::uint32_t profile_class = 0;     // 'prtr', 'mntr', 'scnr', 'spac', ...
    std::uint32_t color_space = 0;       // 'RGB ', 'CMYK', 'GRAY', ...
    std::uint32_t connection_space = 0;  // 'XYZ ' or 'Lab '
    std::uint32_t version = 0;           // the encoded version field
    std::uint32_t rendering_intent = 0;
};

class ColorProfile {
  public:
    // Opens a profile file for reading; the failure text carries LittleCMS's reason and a code.
    static Result<ColorProfile> open(const std::filesystem::path& path);

    ColorProfile(ColorProfile&&) noexcept;
    ColorProfile& operator=(ColorProfile&&) noexcept;
    ~ColorProfile();

    ColorProfileHeader header() const;

    struct State;

  private:
    explicit ColorProfile(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
    friend class ColorTransform;
    friend class ImageColorConverter;
};

// A transform between two profiles working on BGRA pixels in place; alpha is left as it is.
class ColorTransform {
  public:
    // Intent 0..3 as in ICC: perceptual, relative colorimetric, saturation, absolute colorimetric.
    // The transform is computed at the higher precalculation precision. Fails when the
    // destination cannot take RGB pixels or the profiles cannot be linked.
    static Result<ColorTransform> create(const ColorProfile& source,
                                         const ColorProfile& destination, int intent,
                                         bool black_point_compensation);

    ColorTransform(ColorTransform&&) noexcept;
    ColorTransform& operator=(ColorTransform&&) noexcept;
    ~ColorTransform();

    // Safe to call from several threads at once on separate pixel ranges.
    void translate_bgra(std::span<std::uint8_t> pixels) const;

    struct State;

  private:
    explicit ColorTransform(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// How the samples of a decoded image row are laid out before conversion to sRGB.
enum class SampleLayout {
    gray,
    gray_alpha,
    rgb,
    rgba,
    cmyk,
    cmyk_inverted,  // Adobe CMYK JPEGs store every sample inverted
};

// Converts decoded image rows into sRGB BGRA (alpha carried over, 255 where the row has none),
// through the image's embedded profile when it has a usable one, else as sRGB.
class ImageColorConverter {
  public:
    static Result<ImageColorConverter> create(SampleLayout layout,
                                              std::span<const std::uint8_t> embedded_profile);

    ImageColorConverter(ImageColorConverter&&) noexcept;
    ImageColorConverter& operator=(ImageColorConverter&&) noexcept;
    ~ImageColorConverter();

    // `samples` holds `width` pixels in the converter's layout; `bgra` receives 4 × width bytes.
    void convert_row(const std::uint8_t* samples, std::uint8_t* bgra, std::size_t width) const;

    struct State;

  private:
    explicit ImageColorConverter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// The bytes of the standard sRGB profile as this build ships it; written once at build time.
Result<std::vector<std::uint8_t>> standard_srgb_profile_bytes();

// Where the shipped sRGB profile lies: "share/corvanta-print/sRGB.icc" below the installation
// (or build) folder that holds the running program.
Result<std::filesystem::path> standard_srgb_profile_path();

}  // namespace platform
