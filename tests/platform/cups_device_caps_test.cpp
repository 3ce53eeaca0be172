// Device pixels of a media size, portrait and landscape.
#include <gtest/gtest.h>

#include "platform/cups_device_caps.hpp"

namespace {

using platform::DeviceCap;

TEST(DeviceCaps, AreTheMediaInWholeDevicePixels) {
    // 6 x 8 in with 3.18 mm margins at 600 dpi: the margins round to 75 pixels, 3.175 mm.
    const auto caps = platform::device_caps({15240, 20320, 318, 318, 318, 318}, 600, 600, false);
    EXPECT_EQ(caps.get(DeviceCap::logpixelsx), 600);
    EXPECT_EQ(caps.get(DeviceCap::logpixelsy), 600);
    EXPECT_EQ(caps.get(DeviceCap::physicalwidth), 3600);
    EXPECT_EQ(caps.get(DeviceCap::physicalheight), 4800);
    EXPECT_EQ(caps.get(DeviceCap::physicaloffsetx), 75);
    EXPECT_EQ(caps.get(DeviceCap::physicaloffsety), 75);
    EXPECT_EQ(caps.get(DeviceCap::horzres), 3450);
    EXPECT_EQ(caps.get(DeviceCap::vertres), 4650);
}

TEST(DeviceCaps, InLandscapeTurnTheSheetCounterClockwise) {
    // 4 x 6 in: left 1, right 2, top 3, bottom 6.35 mm at 300 x 600 dpi.
    const platform::MediaGeometry media{10160, 15240, 100, 200, 300, 635};
    const auto caps = platform::device_caps(media, 300, 600, true);
    EXPECT_EQ(caps.get(DeviceCap::physicalwidth), 1800);   // 152.4 mm across at 300 dpi
    EXPECT_EQ(caps.get(DeviceCap::physicalheight), 2400);  // 101.6 mm down at 600 dpi
    EXPECT_EQ(caps.get(DeviceCap::physicaloffsetx), 75);   // the sheet's bottom margin
    EXPECT_EQ(caps.get(DeviceCap::physicaloffsety), 24);   // the sheet's left margin
    EXPECT_EQ(caps.get(DeviceCap::horzres), 1800 - 75 - 35);
    EXPECT_EQ(caps.get(DeviceCap::vertres), 2400 - 24 - 47);
}

}  // namespace
