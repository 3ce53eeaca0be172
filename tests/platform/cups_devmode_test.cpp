// DEVMODE bytes of the CUPS layer: fixed length, public fields at their offsets, options back.
#include <gtest/gtest.h>

#include "platform/cups_devmode.hpp"

namespace {

namespace layout = platform::devmode;

platform::DriverSettings settings(platform::CupsOptions options) {
    return {.driver_version = 0x1234, .color_choice = true, .options = std::move(options)};
}

TEST(Devmode, HasTheFixedLengthAndThePublicFields) {
    const auto bytes = platform::encode_devmode(settings({{"media", "na_index-4x6_4x6in"},
                                                          {"orientation-requested", "4"},
                                                          {"copies", "3"},
                                                          {"print-color-mode", "monochrome"}}));
    ASSERT_TRUE(bytes) << bytes.error();
    ASSERT_EQ(bytes->size(), 220u + 1024u);
    EXPECT_EQ(layout::read_u16(*bytes, 64), 0x0401);
    EXPECT_EQ(layout::read_u16(*bytes, 66), 0x1234);
    EXPECT_EQ(layout::read_u16(*bytes, 68), 220);
    EXPECT_EQ(layout::read_u16(*bytes, 70), 1024);
    EXPECT_EQ(layout::read_u32(*bytes, 72), 0x1u | 0x100u | 0x800u | 0x10000u);
    EXPECT_EQ(layout::read_u16(*bytes, 76), 2);
    EXPECT_EQ(layout::read_u16(*bytes, 84), 100);
    EXPECT_EQ(layout::read_u16(*bytes, 86), 3);
    EXPECT_EQ(layout::read_u16(*bytes, 92), 1);
    const char16_t expected[] = u"4x6";
    for (std::size_t i = 0; i < 32; ++i) {
        EXPECT_EQ(layout::read_u16(*bytes, 102 + 2 * i), i < 3 ? expected[i] : 0) << i;
    }
}

TEST(Devmode, KeepsItsLengthWhateverTheOptions) {
    const auto few = platform::encode_devmode(settings({{"media", "iso_a4_210x297mm"}}));
    const auto many = platform::encode_devmode(settings(
        {{"media", "iso_a4_210x297mm"}, {"print-quality", "5"}, {"sides", "two-sided-long-edge"}}));
    ASSERT_TRUE(few && many);
    EXPECT_EQ(few->size(), many->size());
}

TEST(Devmode, GivesItsOptionsBackWithThePublicFieldsAsTheyNowAre) {
    auto bytes = platform::encode_devmode(settings({{"media", "iso_a4_210x297mm"},
                                                    {"print-color-mode", "color"},
                                                    {"print-quality", "5"},
                                                    {"sides", "one-sided"},
                                                    {"copies", "2"}}))
                     .value();
    layout::write_u16(bytes, layout::copies, 0);
    layout::write_u16(bytes, layout::orientation, 2);
    const auto options = platform::decode_devmode(bytes);
    ASSERT_TRUE(options) << options.error();
    EXPECT_EQ(*options, (platform::CupsOptions{{"copies", "1"},
                                               {"media", "iso_a4_210x297mm"},
                                               {"orientation-requested", "4"},
                                               {"print-color-mode", "color"},
                                               {"print-quality", "5"},
                                               {"sides", "one-sided"}}));
}

TEST(Devmode, KeepsTheReverseOrientationsWhileTheirSideStands) {
    struct Case {
        const char* chosen;
        std::uint16_t public_orientation;  // dmOrientation as encoded
        std::uint16_t now;                 // dmOrientation when decoded
        const char* decoded;
    };
    const Case cases[] = {
        {"3", 1, 1, "3"}, {"4", 2, 2, "4"}, {"5", 2, 2, "5"},
        {"6", 1, 1, "6"}, {"5", 2, 1, "3"}, {"6", 1, 2, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chosen) + " read as " + std::to_string(c.now));
        auto bytes = platform::encode_devmode(settings({{"media", "iso_a4_210x297mm"},
                                                        {"orientation-requested", c.chosen}}))
                         .value();
        EXPECT_EQ(layout::read_u16(bytes, layout::orientation), c.public_orientation);
        layout::write_u16(bytes, layout::orientation, c.now);
        const auto options = platform::decode_devmode(bytes);
        ASSERT_TRUE(options) << options.error();
        EXPECT_EQ(options->at("orientation-requested"), c.decoded);
        EXPECT_EQ(options->at("media"), "iso_a4_210x297mm");
    }
}

TEST(Devmode, RefusesOptionsItCannotHold) {
    for (const auto& options :
         {platform::CupsOptions{{"job-sheets", "none"}}, platform::CupsOptions{{"media", "a\nb"}},
          platform::CupsOptions{{"media", std::string(2000, 'x')}},
          platform::CupsOptions{{"copies", "0"}}, platform::CupsOptions{{"copies", "2x"}},
          platform::CupsOptions{{"copies", "40000"}}}) {
        EXPECT_FALSE(platform::encode_devmode(settings(options)));
    }
}

TEST(Devmode, RefusesBytesItDidNotMake) {
    auto bytes = platform::encode_devmode(settings({{"media", "iso_a4_210x297mm"}})).value();
    auto other_magic = bytes;
    other_magic[220] = 'X';
    auto long_text = bytes;
    layout::write_u32(long_text, 228, 2000);
    for (const auto& foreign : {std::vector<std::uint8_t>(220), other_magic, long_text,
                                std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1)}) {
        EXPECT_FALSE(platform::decode_devmode(foreign));
    }
}

}  // namespace
