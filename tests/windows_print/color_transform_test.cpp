/*
 * Compares windows_print's ICC conversion with LittleCMS's own tificc tool, byte for byte. A
 * generated RGB grid is packed into a BGRA raster, converted, unpacked and set against tificc's
 * output for the same pixels. Further tests check that converting in bands equals converting the
 * whole image, that unusable profiles and requests are refused with fixed texts, and that a
 * refusal leaves the pixels unchanged. The tests need tificc and the system's ICC profiles
 * installed.
 */
#include "windows_print/color_transform.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "support_imaging_fixtures.hpp"
#include "windows_print/image_stream.hpp"

namespace {

using imaging_fixtures::TempFolder;
using windows_print::Raster;

// Every colour of a 16-step grid, tiled to the given size.
std::vector<std::uint8_t> colour_grid_rgb(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> rgb;
    // Widened to size_t before multiplying, so the byte count is not computed in 32 bits.
    rgb.reserve(std::size_t{width} * height * 3);
    for (std::uint32_t i = 0; i < width * height; ++i) {
        // 16 × 16 × 16 is 4096 colours, so a 64 × 64 image holds each of them exactly once and
        // larger images repeat them.
        const std::uint32_t n = i % 4096;
        // Splits n into three 4-bit digits and multiplies by 17, which spreads 0–15 evenly over
        // 0–255. For n = 291, the digits 1, 2 and 3 give red 17, green 34 and blue 51.
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>((n >> 8) * 17),
                               static_cast<std::uint8_t>((n >> 4 & 15) * 17),
                               static_cast<std::uint8_t>((n & 15) * 17)});
    }
    return rgb;
}

// Swaps red and blue and adds an opaque alpha byte. The input length must be a multiple of three,
// since three bytes are read per step.
Raster bgra_of(const std::vector<std::uint8_t>& rgb, std::uint32_t width, std::uint32_t height) {
    Raster raster{{}, width, height};
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        raster.pixels.insert(raster.pixels.end(), {rgb[i + 2], rgb[i + 1], rgb[i], 255});
    }
    return raster;
}

// Undoes bgra_of but drops alpha, so a comparison of the result says nothing about alpha; the
// intent test checks that byte on its own.
std::vector<std::uint8_t> rgb_of(const Raster& raster) {
    std::vector<std::uint8_t> rgb;
    for (std::size_t i = 0; i < raster.pixels.size(); i += 4) {
        rgb.insert(rgb.end(), {raster.pixels[i + 2], raster.pixels[i + 1], raster.pixels[i]});
    }
    return rgb;
}

// Meets every condition that the request-order test later breaks, so a test can start from a
// request that converts and spoil only what it wants to examine.
native::HelperRequest application_request(const std::string& profile,
                                          color::RenderingIntent intent) {
    native::HelperRequest request;
    request.scale_percent = 100;
    request.color_management.mode = color::ColorMode::Application;
    request.color_management.driver_color_management_disabled = true;
    request.color_management.rendering_intent = intent;
    request.color_management.profile_path = profile;
    return request;
}

// A result of 0 means that the compared bytes are identical. Only the length shared by both
// buffers is compared. The values are widened to int first, so the difference can be negative
// before abs.
int largest_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int largest = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        largest = std::max(largest, std::abs(int{a[i]} - int{b[i]}));
    }
    return largest;
}

class ColorTransformTest : public ::testing::Test {
  protected:
    // LittleCMS's own TIFF applier, same profiles, intent and precalculation precision.
    std::vector<std::uint8_t> tificc(const std::vector<std::uint8_t>& rgb, std::uint32_t width,
                                     std::uint32_t height, const std::string& profile, int intent) {
        // Both TIFF names are fixed and overwritten on each call; the pixels are read back into
        // memory before the next call can replace them.
        const auto in = temp / "in.tif";
        const auto out = temp / "out.tif";
        imaging_fixtures::write_rgb_tiff(in, width, height, rgb);
        std::string output;
        // The sRGB profile is the input side and the tested profile the output side. The intent
        // goes in as a bare number, so it must match the enum value given to convert.
        const int status = imaging_fixtures::run(
            "tificc -c2 -t" + std::to_string(intent) + " -i '" + srgb.string() + "' -o '" +
                profile + "' '" + in.string() + "' '" + out.string() + "'",
            &output);
        // An ASSERT macro returns without a value and would not compile in a function that returns
        // a vector. A failure is therefore recorded with the tool's output and the function
        // carries on.
        EXPECT_EQ(status, 0) << output;
        return imaging_fixtures::read_rgb_tiff(out);
    }

    TempFolder temp;
    std::filesystem::path srgb = windows_print::srgb_profile().value();
};

// Five profiles with four intents each give twenty comparisons against the reference tool.
TEST_F(ColorTransformTest, MatchesLittleCmsTificcForEveryIntentOnDebianProfiles) {
    const std::vector<std::string> profiles = {
        "/usr/share/color/icc/colord/AdobeRGB1998.icc",
        "/usr/share/color/icc/colord/WideGamutRGB.icc",
        "/usr/share/color/icc/colord/ProPhotoRGB.icc",
        "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc",
        "/usr/share/color/icc/LStar-RGB.icc",
    };
    const std::uint32_t width = 64, height = 64;
    const std::vector<std::uint8_t> grid = colour_grid_rgb(width, height);
    for (const std::string& profile : profiles) {
        for (int intent = 0; intent < 4; ++intent) {
            SCOPED_TRACE(profile + " intent " + std::to_string(intent));
            Raster raster = bgra_of(grid, width, height);
            // The cast relies on the rendering intent enum using the same numbers 0 to 3 as
            // tificc's -t option.
            ASSERT_TRUE(windows_print::convert(
                raster, application_request(profile, static_cast<color::RenderingIntent>(intent))));
            const std::vector<std::uint8_t> ours = rgb_of(raster);
            // Without this, two conversions that both did nothing would agree with each other and
            // pass.
            EXPECT_NE(ours, grid);
            // No tolerance: a rounding difference of one step in one channel fails.
            EXPECT_EQ(largest_difference(ours, tificc(grid, width, height, profile, intent)), 0);
            for (std::size_t i = 3; i < raster.pixels.size(); i += 4)
                ASSERT_EQ(raster.pixels[i], 255);
        }
    }
}

TEST_F(ColorTransformTest, ConvertsLargeRastersInBandsWithTheSameResult) {
    // 2048 × 1536 is 3,145,728 pixels, the 4096 colour grid repeated 768 times, so a band that was
    // skipped or converted twice would stand out.
    const std::uint32_t width = 2048, height = 1536;  // several bands of rows
    const std::string profile = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
    const std::vector<std::uint8_t> grid = colour_grid_rgb(width, height);
    Raster raster = bgra_of(grid, width, height);
    ASSERT_TRUE(windows_print::convert(
        raster, application_request(profile, color::RenderingIntent::RelativeColorimetric)));
    // The 1 is the ICC number of the relative colorimetric intent requested above.
    EXPECT_EQ(largest_difference(rgb_of(raster), tificc(grid, width, height, profile, 1)), 0);
}

// An image converted band by band while it is decoded comes out as the whole image converted
// once it is decoded; a failure to convert stops the bands after it and is told once drained.
TEST_F(ColorTransformTest, ConvertsAnImageBandByBandWhileItIsDecoded) {
    const auto jpeg = temp / "photo.jpg";
    imaging_fixtures::write_jpeg(
        jpeg, imaging_fixtures::JpegSpec(1800, 2400, 3, imaging_fixtures::photo_rows(1800, 2400)));
    const windows_print::Artwork::Image image{jpeg, 1};
    const auto request = application_request("/usr/share/color/icc/colord/AdobeRGB1998.icc",
                                             color::RenderingIntent::Perceptual);
    platform::WorkerPool workers;

    // The reference result: decode everything first, then convert the finished raster in one call.
    auto whole = windows_print::image_stream(jpeg, windows_print::print_longest_edge);
    ASSERT_TRUE(whole) << whole.error();
    ASSERT_TRUE(windows_print::PageConversion(request, workers).apply(*whole));

    // Uses a conversion object of its own on the same worker pool, so nothing is carried over from
    // the reference run except the threads.
    windows_print::PageConversion conversion(request, workers);
    std::size_t bands = 0;
    // Starts as a failure and is declared outside the block, because the raster has to outlive the
    // converter it is filled through.
    Result<Raster> banded = fail("not decoded");
    {
        windows_print::BandConversion converter(conversion);
        // Sits between the decoder and the converter, counts the bands and passes them on
        // unchanged. It holds only references, so the converter and the counter must outlive it.
        struct Counted final : windows_print::FinishedRows {
            Counted(windows_print::FinishedRows& to, std::size_t& count) : to(to), count(count) {}
            void band(const windows_print::RasterView& rows) override {
                ++count;
                to.band(rows);
            }
            // Has to be forwarded: the converter reports its status once drained, and the decoder
            // knows only this wrapper.
            void drain() override { to.drain(); }
            windows_print::FinishedRows& to;
            std::size_t& count;
        } counted(converter, bands);
        banded = windows_print::image_raster(image, windows_print::print_longest_edge, counted);
        ASSERT_TRUE(banded) << banded.error();
        EXPECT_TRUE(converter.status());
    }
    // With a single band the comparison below would not show that the pieces join up correctly.
    EXPECT_GE(bands, 2u);
    // Compared inside EXPECT_TRUE, so a mismatch does not print millions of bytes.
    EXPECT_TRUE(banded->pixels == whole->pixels);

    auto unusable = request;
    // The photo exists and can be read but is not an ICC profile, so the conversion fails while
    // the decoding does not.
    unusable.color_management.profile_path = jpeg;
    windows_print::PageConversion failing(unusable, workers);
    windows_print::BandConversion converter(failing);
    auto decoded = windows_print::image_raster(image, windows_print::print_longest_edge, converter);
    // Decoding still succeeds, so a caller must ask the converter for its status as well; a valid
    // raster alone does not mean it was converted.
    ASSERT_TRUE(decoded) << decoded.error();
    const auto status = converter.status();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "Windows Color Management could not open this ICC profile.");
}

// Separates two kinds of refusal. CMYK, grey and Lab profiles are reported as unfit for RGB
// output, while a text file and a missing file both count as impossible to open.
TEST_F(ColorTransformTest, RefusesProfilesThatCannotTakeRgbOutput) {
    const auto garbage = temp / "garbage.icc";
    std::ofstream(garbage) << "not a profile at all, just text of some length";
    struct Case {
        std::string profile;
        std::string error;
    };
    const std::string not_rgb =
        "Windows ICM cannot use this ICC profile as an RGB output destination.";
    const std::string unopenable = "Windows Color Management could not open this ICC profile.";
    // clang-format off
    const std::vector<Case> cases = {
        {"/usr/share/color/icc/ghostscript/default_cmyk.icc", not_rgb},
        {"/usr/share/color/icc/Gray.icc", not_rgb},
        {"/usr/share/color/icc/ghostscript/lab.icc", not_rgb},
        {garbage.string(), unopenable},
        {(temp / "missing.icc").string(), unopenable},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        // transform and convert are both called and must give the same text, so the reason is not
        // lost or reworded on the way up.
        auto made = windows_print::transform(c.profile, 0);
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error(), c.error);
        Raster raster = bgra_of(colour_grid_rgb(4, 4), 4, 4);
        const Raster before = raster;
        auto converted = windows_print::convert(
            raster, application_request(c.profile, color::RenderingIntent::Perceptual));
        ASSERT_FALSE(converted);
        EXPECT_EQ(converted.error(), c.error);
        // A refused conversion must leave the raster as it was, not partly converted.
        EXPECT_EQ(raster.pixels, before.pixels);
    }
}

// Each refused case also leaves the later conditions broken, so the text that comes back shows
// which check runs first. Reordering the checks in convert fails here even if each of them still
// works.
TEST_F(ColorTransformTest, ChecksTheRequestInOrderBeforeConverting) {
    const std::string profile = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
    struct Case {
        std::string name;
        std::function<void(native::HelperRequest&)> change;
        std::string error;  // empty: converts
    };
    const std::vector<Case> cases = {
        {"printer mode ignores everything else",
         [](auto& r) {
             // Sets up all the faults that the following cases are refused for; in printer mode
             // none of them counts.
             r.color_management.mode = color::ColorMode::Printer;
             r.color_management.black_point_compensation = true;
             r.color_management.driver_color_management_disabled = false;
             r.color_management.profile_path.reset();
         },
         ""},
        {"black point compensation first",
         [](auto& r) {
             r.color_management.black_point_compensation = true;
             r.color_management.driver_color_management_disabled = false;
             r.color_management.profile_path.reset();
         },
         "Windows ICM does not expose explicit black point compensation. Disable that option for "
         "this Windows preset."},
        {"driver correction next",
         [](auto& r) {
             r.color_management.driver_color_management_disabled = false;
             r.color_management.profile_path.reset();
         },
         "Confirm driver color correction is disabled before application ICC conversion."},
        {"then the profile", [](auto& r) { r.color_management.profile_path.reset(); },
         "Select an ICC output profile."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        native::HelperRequest request =
            application_request(profile, color::RenderingIntent::Perceptual);
        c.change(request);
        Raster raster = bgra_of(colour_grid_rgb(4, 4), 4, 4);
        const Raster before = raster;
        Status status = windows_print::convert(raster, request);
        if (c.error.empty()) {
            EXPECT_TRUE(status);
        } else {
            ASSERT_FALSE(status);
            EXPECT_EQ(status.error(), c.error);
        }
        // Holds for the accepted case too: in printer mode convert succeeds without changing a
        // pixel.
        EXPECT_EQ(raster.pixels, before.pixels);
    }
}

// Looks at fixed places in the 128 byte ICC header: the acsp signature at byte 36, and from byte
// 12 the device class mntr followed by the colour space RGB, padded to four characters.
TEST_F(ColorTransformTest, ShipsTheStandardSrgbProfile) {
    EXPECT_EQ(srgb.filename(), "sRGB.icc");
    const std::vector<std::uint8_t> bytes = testing_support::read_bytes(srgb);
    // Must stop the test on failure, because the iterators below would run past the end of a
    // shorter file.
    ASSERT_GE(bytes.size(), 128u);
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "acsp");
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 20), "mntrRGB ");
    // A correct header does not prove that the rest can be used, so the profile is opened as well.
    EXPECT_TRUE(windows_print::open_profile(srgb));
}

}  // namespace
