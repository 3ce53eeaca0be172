/*
 * Feeds literal texts to json::parse and checks both outcomes: a value tree, or one message that
 * ends in a line and a column. A value carries its kind beside separate slots for numbers, text,
 * array items and object members, so a test reads the slot that suits the kind. An ASSERT on ok()
 * comes before any read of the value or the error. The tests share no state.
 */
#include "json/value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct Failure {
    std::string text;
    std::string message;
};

TEST(Parse, RefusesMalformedTextNamingLineAndColumn) {
    // clang-format off
    const Failure cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   \n  ", "EOF while parsing a value at line 2 column 2"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"[1,2", "EOF while parsing a list at line 1 column 4"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{\"a\":1 \"b\"}", "expected `,` or `}` at line 1 column 8"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"{\"a\":tru}", "expected ident at line 1 column 9"},
        {"01", "invalid number at line 1 column 2"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"-x", "invalid number at line 1 column 2"},
        {"1e400", "number out of range at line 1 column 5"},
        {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"\\x\"", "invalid escape at line 1 column 3"},
        {"\"\\ud800\"", "lone leading surrogate in hex escape at line 1 column 8"},
        {"\"\\udc00\"", "invalid unicode code point at line 1 column 7"},
        {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
        {"\"\xc3\"", "invalid unicode code point at line 1 column 2"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
    };
    // clang-format on
    for (const Failure& c : cases) {
        auto result = json::parse(c.text);
        ASSERT_FALSE(result.ok()) << c.text;
        EXPECT_EQ(result.error(), c.message) << c.text;
    }
}

TEST(Parse, ReadsNumbersByTheirForm) {
    // The last three items sit at the limits: 18446744073709551615 is the largest 64-bit unsigned
    // value, the next integer falls back to Float, and 1e-400 underflows to zero although 1e400 is
    // refused.
    auto v = json::parse(
        "[0, 100, -7, 1.0, 1e2, -0.0, 18446744073709551615, 18446744073709551616, 1e-400]");
    ASSERT_TRUE(v.ok()) << v.error();
    const auto& items = v->items;
    EXPECT_EQ(items[0].kind, json::Kind::Unsigned);
    EXPECT_EQ(items[1].unsigned_value, 100u);
    EXPECT_EQ(items[2].kind, json::Kind::Negative);
    EXPECT_EQ(items[2].negative_value, -7);
    EXPECT_EQ(items[3].kind, json::Kind::Float);
    EXPECT_EQ(items[4].float_value, 100.0);
    // -0.0 compares equal to 0.0, so only the sign bit can show that the minus was kept.
    EXPECT_TRUE(std::signbit(items[5].float_value));
    EXPECT_EQ(items[6].unsigned_value, 18446744073709551615u);
    EXPECT_EQ(items[7].kind, json::Kind::Float);
    EXPECT_EQ(items[8].float_value, 0.0);
}

TEST(Parse, DecodesEscapesAndKeepsRepeatedKeysInOrder) {
    auto v = json::parse(R"({"k":"a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00","k":2})");
    ASSERT_TRUE(v.ok()) << v.error();
    ASSERT_EQ(v->members.size(), 2u);
    // The surrogate pair d83d de00 joins into one code point, U+1F600, and so becomes four UTF-8
    // bytes, not two groups of three.
    EXPECT_EQ(v->members[0].second.text, "a\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_EQ(v->members[1].first, "k");
}

TEST(Parse, RefusesNestingDeeperThanTheLimit) {
    std::string deep(json::kMaxDepth, '[');
    deep += std::string(json::kMaxDepth, ']');
    EXPECT_TRUE(json::parse(deep).ok());
    // One more pair of brackets than the deepest accepted text, so the two parses pin the limit
    // exactly.
    std::string deeper = "[" + deep + "]";
    auto result = json::parse(deeper);
    ASSERT_FALSE(result.ok());
    // rfind with start 0 can match only at the front, which makes this a prefix test; what follows
    // the prefix is left open.
    EXPECT_EQ(result.error().rfind("recursion limit exceeded", 0), 0u) << result.error();
}

}  // namespace
