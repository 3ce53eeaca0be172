/*
 * Checks the image and colour code against known pixels and against the libraries themselves. Test
 * pictures are computed, written to a temporary folder as PNG or JPEG and read back through the
 * decoders, which report the size first and then hand over one BGRA row at a time. Damaged input
 * must come back as an error text, not as a partial picture. The colour tests compare transforms
 * with LittleCMS's command line tool and need the ICC profiles installed under
 * /usr/share/color/icc.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
// jpeglib.h needs FILE declared first.
#include <jpeglib.h>
#include <fstream>
#include <iterator>

#include "platform/jpeg_decoder.hpp"
#include "platform/lcms_color.hpp"
#include "platform/png_codec.hpp"
#include "support/temp_folder.hpp"

namespace {

using testing_support::TempFolder;

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read at once by the caller.
void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

struct Decoded {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> bgra;
};

// Collects the rows of a decode into one buffer without padding, so it compares directly with the
// encoder's input. An error from the decoder is passed on through TRY and the rows gathered so far
// are dropped.
Result<Decoded> decode_png(const std::filesystem::path& path) {
    Decoded out;
    TRY(platform::png_decode(
        path,
        [&](std::uint32_t w, std::uint32_t h) -> Status {
            out.width = w, out.height = h;
            return {};
        },
        [&](const std::uint8_t* row) {
            // A row is a bare pointer without a length; its 4 bytes per pixel are counted with the
            // width stored by the size callback, which therefore has to run first.
            out.bgra.insert(out.bgra.end(), row, row + out.width * 4);
        }));
    return out;
}

// An RGB JPEG of BGRA pixels, written with libjpeg itself.
void write_jpeg(const std::filesystem::path& path, const std::vector<std::uint8_t>& bgra,
                std::uint32_t width, std::uint32_t height) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager must be in place before jpeg_create_compress, which may already report
    // errors through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 4;
    // An extended colour space of libjpeg-turbo that takes BGRA as it is; the fourth byte is
    // skipped. It has to be set before jpeg_set_defaults, which picks the JPEG's own colour space
    // from it.
    info.in_color_space = JCS_EXT_BGRA;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    for (std::uint32_t y = 0; y < height; ++y) {
        // JSAMPROW is not const, but compressing only reads the row. The offset is computed in
        // std::size_t so that large pictures do not wrap at 32 bits.
        JSAMPROW row[1] = {const_cast<std::uint8_t*>(bgra.data() + std::size_t{y} * width * 4)};
        jpeg_write_scanlines(&info, row, 1);
    }
    // This writes out the buffered data and the end marker, so it has to come before fclose.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

// A gradient with noise, like a photograph's rows.
std::vector<std::uint8_t> test_bgra(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> bgra;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // The casts keep the low byte: at x = 36, y = 20 blue is 272, stored as 16. Alpha is
            // 255 throughout.
            bgra.insert(bgra.end(),
                        {static_cast<std::uint8_t>(x * 7 + y), static_cast<std::uint8_t>(y * 3),
                         static_cast<std::uint8_t>((x ^ y) & 0xFF), 255});
        }
    }
    return bgra;
}

TEST(PngCodec, EncodesWithEitherFilterChoiceAndDecodesTheSamePixels) {
    TempFolder temp;
    const std::vector<std::uint8_t> bgra = test_bgra(37, 21);
    for (const platform::PngEncoding encoding :
         {platform::PngEncoding{96, 6, true}, platform::PngEncoding{300, 1, false}}) {
        SCOPED_TRACE(encoding.zlib_level);
        auto png = platform::png_encode_bgra(bgra, 37, 21, encoding);
        ASSERT_TRUE(png) << png.error();
        write_file(temp / "out.png", *png);
        auto header = platform::png_header(temp / "out.png");
        ASSERT_TRUE(header) << header.error();
        EXPECT_EQ(header->width, 37u);
        EXPECT_EQ(header->height, 21u);
        auto decoded = decode_png(temp / "out.png");
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(decoded->bgra, bgra);
    }
    // The buffer holds 37 * 21 * 4 = 3108 bytes, while 36 by 21 pixels would take 3024. A buffer
    // that does not fit the stated size is refused.
    EXPECT_FALSE(platform::png_encode_bgra(bgra, 36, 21, {}));
}

TEST(PngCodec, GivesTheLibraryTextForDamagedFiles) {
    TempFolder temp;
    // Half of the bytes keeps the start of the file, so the decode gets going and then runs out of
    // data.
    auto png = platform::png_encode_bgra(test_bgra(64, 64), 64, 64, {}).value();
    png.resize(png.size() / 2);
    write_file(temp / "cut.png", png);
    auto decoded = decode_png(temp / "cut.png");
    ASSERT_FALSE(decoded);
    EXPECT_TRUE(decoded.error().ends_with("(0x88982F60)")) << decoded.error();

    // Five bytes are fewer than the 8-byte PNG signature, so the header read alone must fail.
    write_file(temp / "text.png", {'h', 'e', 'l', 'l', 'o'});
    auto header = platform::png_header(temp / "text.png");
    ASSERT_FALSE(header);
    EXPECT_TRUE(header.error().ends_with("(0x88982F60)")) << header.error();
}

TEST(JpegDecoder, ReducesWhileDecodingButNeverBelowTheWantedSize) {
    TempFolder temp;
    const auto jpeg = temp / "in.jpg";
    write_jpeg(jpeg, test_bgra(800, 600), 800, 600);
    auto header = platform::jpeg_header(jpeg);
    ASSERT_TRUE(header) << header.error();
    EXPECT_EQ(header->width, 800u);

    struct Case {
        std::uint32_t min_width, min_height, width, height;
    };
    // The decoder picks the smallest reduction that still covers both wanted sides. 100 by 75 is
    // exactly an eighth of 800 by 600; 101 is one pixel too wide for that, so a quarter is used; a
    // width of 300 needs the half, although a height of 10 would allow much less.
    for (const Case c : {Case{100, 75, 100, 75}, Case{101, 75, 200, 150}, Case{300, 10, 400, 300},
                         Case{800, 600, 800, 600}}) {
        SCOPED_TRACE(c.min_width);
        std::uint32_t width = 0, height = 0, rows = 0;
        ASSERT_TRUE(platform::jpeg_decode(
            jpeg, c.min_width, c.min_height,
            [&](std::uint32_t w, std::uint32_t h) -> Status {
                width = w, height = h;
                return {};
            },
            [&](const std::uint8_t* row) {
                // JPEG has no alpha, so each row must come out opaque.
                EXPECT_EQ(row[3], 255);
                ++rows;
            }));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(rows, c.height);
    }
}

TEST(JpegDecoder, RefusesAFileCutShortWithTheDecodersText) {
    TempFolder temp;
    const auto jpeg = temp / "in.jpg";
    write_jpeg(jpeg, test_bgra(800, 600), 800, 600);
    const auto whole = testing_support::read_bytes(jpeg);
    // Cut in the header, and in the scan, where libjpeg would pad the rest with grey.
    for (const std::size_t kept : {std::size_t{200}, whole.size() / 2, whole.size() - 2}) {
        // The last length drops just the two bytes of the end marker, so even a file with its
        // whole scan counts as cut.
        SCOPED_TRACE(kept);
        write_file(temp / "cut.jpg",
                   std::vector<std::uint8_t>(whole.begin(), whole.begin() + kept));
        // The callbacks accept everything, so a failure can come only from the decoder. Asking for
        // 1 by 1 allows the strongest reduction, which must not hide the missing data.
        const auto status = platform::jpeg_decode(
            temp / "cut.jpg", 1, 1, [](std::uint32_t, std::uint32_t) -> Status { return {}; },
            [](const std::uint8_t*) {});
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error(), "Premature end of JPEG file (0x88982F60)");
    }
}

TEST(LcmsColor, ReadsHeadersAndShipsADeterministicSrgbProfile) {
    auto profile =
        platform::ColorProfile::open("/usr/share/color/icc/ghostscript/default_cmyk.icc");
    ASSERT_TRUE(profile) << profile.error();
    const platform::ColorProfileHeader header = profile->header();
    EXPECT_EQ(header.profile_class, 0x70727472u);     // 'prtr'
    EXPECT_EQ(header.color_space, 0x434D594Bu);       // 'CMYK'
    EXPECT_EQ(header.connection_space, 0x4C616220u);  // 'Lab '

    // Both calls must give the same bytes, and the profile on disk must hold those too, so that a
    // caller may use either form.
    auto first = platform::standard_srgb_profile_bytes();
    auto second = platform::standard_srgb_profile_bytes();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
    auto path = platform::standard_srgb_profile_path();
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(testing_support::read_bytes(*path), *first);

    auto missing = platform::ColorProfile::open("/nonexistent/profile.icc");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().ends_with("(0x80070002)"));
}

TEST(LcmsColor, TransformsWithBlackPointCompensationLikeTificc) {
    TempFolder temp;
    auto srgb_path = platform::standard_srgb_profile_path().value();
    const std::string destination = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
    auto source = platform::ColorProfile::open(srgb_path).value();
    auto output = platform::ColorProfile::open(destination).value();
    for (const bool bpc : {false, true}) {
        SCOPED_TRACE(bpc);
        // Intent 1 and the bpc flag correspond to -t1 and -b in the command below; the two sides
        // are comparable only while these agree.
        auto transform = platform::ColorTransform::create(source, output, 1, bpc);
        ASSERT_TRUE(transform) << transform.error();
        // Three BGRA pixels: black, then RGB 10 20 30 with alpha 7, then RGB 50 100 200. The
        // command feeds the same colours in RGB order.
        std::vector<std::uint8_t> bgra = {0, 0, 0, 255, 30, 20, 10, 7, 200, 100, 50, 255};
        transform->translate_bgra(bgra);
        EXPECT_EQ(bgra[7], 7);  // alpha left alone

        // The same three pixels through LittleCMS's own calculator.
        std::string command = "printf '0 0 0\\n10 20 30\\n50 100 200\\n' | transicc -n -t1 " +
                              std::string(bpc ? "-b " : "") + "-i '" + srgb_path.string() +
                              "' -o '" + destination + "' 2>/dev/null";
        std::FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::vector<double> values;
        char line[256];
        while (std::fgets(line, sizeof line, pipe) != nullptr) {
            double r, g, b;
            // Lines that do not start with three numbers are skipped, so other output of the tool
            // does not count as a colour.
            if (std::sscanf(line, "%lf %lf %lf", &r, &g, &b) == 3)
                values.insert(values.end(), {r, g, b});
        }
        ::pclose(pipe);
        // Three pixels of three channels. If transicc is not installed, no values arrive and the
        // test stops here, before the indexing below.
        ASSERT_EQ(values.size(), 9u);
        for (std::size_t p = 0; p < 3; ++p) {
            // The order is swapped here: for p = 1 the red byte bgra[6] is compared with
            // values[3]. The tolerance of 1 covers rounding to whole bytes.
            EXPECT_NEAR(bgra[4 * p + 2], values[3 * p], 1.0);
            EXPECT_NEAR(bgra[4 * p + 1], values[3 * p + 1], 1.0);
            EXPECT_NEAR(bgra[4 * p], values[3 * p + 2], 1.0);
        }
    }
    auto cmyk =
        platform::ColorProfile::open("/usr/share/color/icc/ghostscript/default_cmyk.icc").value();
    // A CMYK profile opens without trouble but is refused as the destination of a transform.
    EXPECT_FALSE(platform::ColorTransform::create(source, cmyk, 0, false));
}

TEST(LcmsColor, ConvertsImageRowsWithAndWithoutEmbeddedProfiles) {
    // No profile: samples are sRGB already, Adobe CMYK by the complement rule.
    auto plain = platform::ImageColorConverter::create(platform::SampleLayout::cmyk_inverted, {});
    ASSERT_TRUE(plain);
    // The samples are inverted, so 0 is full ink and 255 is none: full cyan alone, which becomes
    // red 0, green 255, blue 255.
    const std::uint8_t cyan[4] = {0, 255, 255, 255};
    std::uint8_t bgra[4] = {};
    plain->convert_row(cyan, bgra, 1);
    EXPECT_EQ(std::vector<int>(bgra, bgra + 4), (std::vector<int>{255, 255, 0, 255}));

    // A damaged embedded profile is ignored.
    const std::vector<std::uint8_t> junk(200, 7);
    auto ignored = platform::ImageColorConverter::create(platform::SampleLayout::rgba, junk);
    ASSERT_TRUE(ignored);
    const std::uint8_t rgba[4] = {10, 20, 30, 40};
    ignored->convert_row(rgba, bgra, 1);
    EXPECT_EQ(std::vector<int>(bgra, bgra + 4), (std::vector<int>{30, 20, 10, 40}));

    // A real one converts, and keeps alpha.
    auto adobe = platform::ImageColorConverter::create(
        platform::SampleLayout::rgba,
        testing_support::read_bytes("/usr/share/color/icc/colord/AdobeRGB1998.icc"));
    ASSERT_TRUE(adobe);
    const std::uint8_t green[4] = {0, 200, 0, 99};
    adobe->convert_row(green, bgra, 1);
    EXPECT_EQ(bgra[3], 99);
    EXPECT_GT(bgra[1], 200);  // Adobe RGB green is more saturated than sRGB's: clipped and brighter
}

}  // namespace
