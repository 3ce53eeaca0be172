// Runs of one colour are converted once: the bytes must be those of converting every pixel alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/lcms_color.hpp"

namespace {

// Pixels in one unbroken sequence of four bytes each; the name shows up in the trace when a
// comparison fails.
struct Page {
    const char* name;
    std::vector<std::uint8_t> bgra;
};

// Long white runs broken by short marks, runs that differ only in alpha, a run crossing the
// 16384-pixel chunk edge, and a stretch with no repeats at all.
std::vector<Page> pages() {
    std::vector<Page> made;
    auto put = [](std::vector<std::uint8_t>& bgra, std::uint8_t b, std::uint8_t g, std::uint8_t r,
                  std::uint8_t a, std::size_t times) {
        for (std::size_t i = 0; i < times; ++i)
            bgra.insert(bgra.end(), {b, g, r, a});
    };
    Page text{"text", {}};
    for (int line = 0; line < 40; ++line) {
        // A line is 900 + 3 + 1 = 904 pixels, so the 40 lines make 36160 and pass the chunk edge
        // twice, at 16384 and at 32768.
        put(text.bgra, 255, 255, 255, 255, 900);
        put(text.bgra, 20, 20, 20, 255, 3);
        put(text.bgra, 120, 60, 200, 255, 1);
    }
    made.push_back(std::move(text));
    Page alpha{"alpha", {}};
    put(alpha.bgra, 200, 100, 50, 255, 10);
    // The colour is that of the neighbouring runs and only alpha differs, so alpha must not be
    // copied from the pixel before.
    put(alpha.bgra, 200, 100, 50, 7, 10);
    put(alpha.bgra, 200, 100, 50, 255, 10);
    made.push_back(std::move(alpha));
    Page edge{"chunk edge", {}};
    // The second run covers pixels 16380 to 16419, so four of its pixels lie before the edge and
    // 36 after it.
    put(edge.bgra, 10, 200, 30, 255, 16380);
    put(edge.bgra, 90, 90, 90, 255, 40);
    put(edge.bgra, 10, 200, 30, 255, 16390);
    made.push_back(std::move(edge));
    Page noise{"no repeats", {}};
    std::uint32_t seed = 7;
    for (int i = 0; i < 20000; ++i) {
        // Unsigned arithmetic wraps by definition and the seed is fixed, so the same pixels come
        // out on every run and a failure can be repeated.
        seed = seed * 1664525u + 1013904223u;
        noise.bgra.insert(noise.bgra.end(), {static_cast<std::uint8_t>(seed >> 24),
                                             static_cast<std::uint8_t>(seed >> 16),
                                             static_cast<std::uint8_t>(seed >> 8), 255});
    }
    made.push_back(std::move(noise));
    return made;
}

TEST(LcmsColorRuns, ConvertingRunsOnceGivesTheBytesOfConvertingEachPixel) {
    const auto source =
        platform::ColorProfile::open(platform::standard_srgb_profile_path().value());
    const auto output =
        platform::ColorProfile::open("/usr/share/color/icc/colord/AdobeRGB1998.icc");
    ASSERT_TRUE(source) << source.error();
    ASSERT_TRUE(output) << output.error();
    for (int intent = 0; intent < 4; ++intent) {
        const auto transform = platform::ColorTransform::create(*source, *output, intent, false);
        ASSERT_TRUE(transform) << transform.error();
        for (const Page& page : pages()) {
            SCOPED_TRACE(std::string(page.name) + ", intent " + std::to_string(intent));
            std::vector<std::uint8_t> whole = page.bgra;
            transform->translate_bgra(whole);
            std::vector<std::uint8_t> each = page.bgra;
            // A span of one pixel cannot contain a run, which makes this the plain result to
            // measure against.
            for (std::size_t i = 0; i < each.size(); i += 4)
                transform->translate_bgra(std::span(each.data() + i, 4));
            ASSERT_EQ(whole, each);
            // Without this check a transform that did nothing would pass the comparison above.
            EXPECT_NE(whole, page.bgra);  // the profile does change these colours
        }
    }
}

}  // namespace
