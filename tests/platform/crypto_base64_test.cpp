#include "platform/crypto_base64.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string text_of(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(Base64, EncodesTheStandardVectors) {
    // clang-format off
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(platform::base64_encode(std::string_view(c.bytes)), c.text);
        const auto decoded = platform::base64_decode(c.text);
        ASSERT_TRUE(decoded.ok()) << c.text << ": " << decoded.error();
        EXPECT_EQ(text_of(*decoded), c.bytes);
    }
    EXPECT_EQ(platform::base64_encode(std::vector<std::uint8_t>{0xFB, 0xFF, 0xBF}), "+/+/");
}

TEST(Base64, RoundTripsEveryByteValueAtEveryLength) {
    std::vector<std::uint8_t> bytes;
    for (int length = 0; length <= 260; ++length) {
        const auto decoded = platform::base64_decode(platform::base64_encode(bytes));
        ASSERT_TRUE(decoded.ok()) << length;
        EXPECT_EQ(*decoded, bytes);
        bytes.push_back(static_cast<std::uint8_t>(255 - length % 256));
    }
}

TEST(Base64, RefusesAnythingButTheCanonicalForm) {
    // clang-format off
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"Zg", "Invalid Base64 length 2."},
        {"Zg=", "Invalid Base64 length 3."},
        {"Zm9vY", "Invalid Base64 length 5."},
        {"Zg==\n", "Invalid Base64 length 5."},
        {"Zm9\n", "Invalid Base64 symbol at offset 3."},
        {" Zg=", "Invalid Base64 symbol at offset 0."},
        {"Zm8*", "Invalid Base64 symbol at offset 3."},
        {"Zm-_", "Invalid Base64 symbol at offset 2."},
        {"Z===", "Invalid Base64 padding."},
        {"====", "Invalid Base64 padding."},
        {"Zm=v", "Invalid Base64 padding."},
        {"Zg==Zg==", "Invalid Base64 padding."},
        {"Zh==", "Invalid Base64 last symbol at offset 1."},
        {"Zm9=", "Invalid Base64 last symbol at offset 2."},
    };
    // clang-format on
    for (const auto& c : cases) {
        const auto decoded = platform::base64_decode(c.text);
        ASSERT_FALSE(decoded.ok()) << c.text;
        EXPECT_EQ(decoded.error(), c.error) << c.text;
    }
}

}  // namespace
