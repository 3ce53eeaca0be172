// Pictures leave the PDF stream as one Flate stream of strips deflated side by side, stored
// instead where they do not shrink: whatever the mix, a PDF reader decodes the very samples. A
// page's bytes wait for the page, unless they would hold much memory.
#include "platform/cups_pdf_stream.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/qpdf_object_model.hpp"
#include "platform/worker_pool.hpp"
#include "support/temp_folder.hpp"

namespace {

struct Case {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    bool bottom_up;
    // B, G, R of pixel x of row y.
    std::function<std::array<std::uint8_t, 3>(std::uint32_t x, std::uint32_t y)> colour;
};

std::uint8_t noise(std::uint32_t x, std::uint32_t y, std::uint32_t channel) {
    std::uint32_t v = (x * 73856093u) ^ (y * 19349663u) ^ (channel * 83492791u);
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    return static_cast<std::uint8_t>(v >> 24);
}

const Case cases[] = {
    {"flat paper with a line", 1200, 900, false,
     [](std::uint32_t x, std::uint32_t y) -> std::array<std::uint8_t, 3> {
         if (y == 400)
             return {0, 0, static_cast<std::uint8_t>(x)};
         return {255, 255, 255};
     }},
    {"grain throughout", 1500, 1400, false,
     [](std::uint32_t x, std::uint32_t y) -> std::array<std::uint8_t, 3> {
         return {noise(x, y, 0), noise(x, y, 1), noise(x, y, 2)};
     }},
    // Stored strips first, then flat colour the stream must take up deflating again.
    {"grain above, flat below, bottom up", 1000, 9000, true,
     [](std::uint32_t x, std::uint32_t y) -> std::array<std::uint8_t, 3> {
         if (y < 3000)
             return {noise(x, y, 0), noise(x, y, 1), noise(x, y, 2)};
         return {200, static_cast<std::uint8_t>(y / 100), 30};
     }},
    {"one pixel", 1, 1, false,
     [](std::uint32_t, std::uint32_t) -> std::array<std::uint8_t, 3> {
         return {1, 2, 3};
     }},
};

TEST(CupsPdfStream, PicturesDecodeToTheirSamplesHoweverTheyWereCompressed) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bgra(std::size_t{c.width} * c.height * 4);
        std::string rgb;  // top row first, as the image object holds it
        rgb.reserve(std::size_t{c.width} * c.height * 3);
        for (std::uint32_t y = 0; y < c.height; ++y) {
            const std::uint32_t stored = c.bottom_up ? c.height - 1 - y : y;
            for (std::uint32_t x = 0; x < c.width; ++x) {
                const auto [b, g, r] = c.colour(x, y);
                std::uint8_t* p = bgra.data() + (std::size_t{stored} * c.width + x) * 4;
                p[0] = b, p[1] = g, p[2] = r, p[3] = 99;
                rgb += static_cast<char>(r);
                rgb += static_cast<char>(g);
                rgb += static_cast<char>(b);
            }
        }
        std::string document;
        platform::WorkerPool workers;
        platform::PdfStream pdf(
            [&](std::string_view bytes) {
                document += bytes;
                return true;
            },
            workers);
        ASSERT_TRUE(pdf.start());
        const auto image = pdf.image({bgra, c.width, c.height, c.bottom_up}, false);
        ASSERT_TRUE(image);
        ASSERT_TRUE(pdf.page(100, 100, {}, {0, 0, 100, 100}, {{{*image, {0, 0, 100, 100}}}}));
        ASSERT_TRUE(pdf.finish());

        testing_support::TempFolder folder;
        const auto path = folder.path() / "picture.pdf";
        std::ofstream(path, std::ios::binary) << document;
        auto model = platform::PdfObjectModel::load(path);
        ASSERT_TRUE(model) << model.error();
        auto pages = model->pages();
        ASSERT_TRUE(pages) << pages.error();
        const auto picture =
            pages->front().get("Resources")->get("XObject")->get("Im" + std::to_string(*image));
        ASSERT_TRUE(picture);
        std::string decoded;
        const auto read = picture->append_decoded_data(decoded, rgb.size() + 1);
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(*read, platform::PdfStreamRead::complete);
        ASSERT_EQ(decoded.size(), rgb.size());
        EXPECT_TRUE(decoded == rgb);
        // zlib itself checks the stream's end and its combined checksum; every row holds its
        // filter's number before its samples.
        std::string raw;
        ASSERT_TRUE(picture->append_raw_data(raw, document.size()));
        std::vector<Bytef> inflated(rgb.size() + c.height);
        uLongf size = static_cast<uLongf>(inflated.size());
        EXPECT_EQ(uncompress(inflated.data(), &size, reinterpret_cast<const Bytef*>(raw.data()),
                             static_cast<uLong>(raw.size())),
                  Z_OK);
        EXPECT_EQ(size, rgb.size() + c.height);
    }
}

// The picture's bytes leave with its page, so the picture can be released before they are sent;
// a picture that hardly shrinks leaves while it is compressed rather than be held whole.
TEST(PdfStream, HoldsAPagesBytesUntilThePageEndsUnlessTheyAreMany) {
    struct Held {
        const Case& picture;
        bool until_the_page;
    };
    for (const auto& [c, until_the_page] : {Held{cases[0], true}, Held{cases[1], false}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bgra(std::size_t{c.width} * c.height * 4);
        for (std::uint32_t y = 0; y < c.height; ++y) {
            for (std::uint32_t x = 0; x < c.width; ++x) {
                const auto [b, g, r] = c.colour(x, y);
                std::uint8_t* p = bgra.data() + (std::size_t{y} * c.width + x) * 4;
                p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
            }
        }
        std::size_t sent = 0;
        platform::WorkerPool workers;
        platform::PdfStream pdf(
            [&](std::string_view bytes) {
                sent += bytes.size();
                return true;
            },
            workers);
        ASSERT_TRUE(pdf.start());
        const std::size_t header = sent;
        const auto image = pdf.image({bgra, c.width, c.height, false}, false);
        ASSERT_TRUE(image);
        const std::size_t after_image = sent;
        ASSERT_TRUE(pdf.page(100, 100, {}, {0, 0, 100, 100}, {{{*image, {0, 0, 100, 100}}}}));
        if (until_the_page) {
            EXPECT_EQ(after_image, header);
        } else {
            // 6.3 MB of grain: most of it has gone before the page ends.
            EXPECT_GT(after_image, std::size_t{c.width} * c.height * 3 / 2);
        }
        EXPECT_GT(sent, after_image);
    }
}

}  // namespace
