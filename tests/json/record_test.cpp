/*
 * Describes two structs and an enum to the json library through specialised tables, then moves
 * values between struct, text and tree. Reading goes through from_text or from_tree, writing
 * through to_compact, to_pretty or to_tree, and all of them follow the same field table. That
 * table decides the key order of written text, the meaning of positions in an array and what a
 * missing key does. The specialisations stand outside the unnamed namespace, since C++ wants them
 * in a namespace that encloses json, and they must come before the first use of the types.
 */
#include "json/record.hpp"

#include <gtest/gtest.h>
#include <cmath>

#include "json/tree.hpp"

namespace {

enum class Shade { Light, Dark, Mid };

struct Inner {
    uint32_t count = 0;
    std::optional<std::string> note;
};

// The tests fill this struct with positional braces, so the order of its members matters to them
// as well as the order of the table below. A new member in the middle would shift those
// initialisers.
struct Outer {
    std::string name;
    double scale = 0;
    bool flag = false;
    std::optional<double> dpi;
    Inner inner;
    std::vector<uint8_t> bytes;
    Shade shade = Shade::Light;
};

}  // namespace

template <>
struct json::Enum<Shade> {
    static constexpr std::string_view name = "Shade";
    // Pairs each enumerator with its JSON spelling for both directions. The refusal of an unknown
    // variant lists the spellings in this order.
    static constexpr std::array variants{std::pair{Shade::Light, std::string_view("light")},
                                         std::pair{Shade::Dark, std::string_view("dark")},
                                         std::pair{Shade::Mid, std::string_view("mid")}};
};

template <>
struct json::Record<Inner> {
    static constexpr std::string_view name = "Inner";
    // A tuple, because each entry has its own type that depends on the member it points to.
    static auto fields() {
        return std::tuple{json::required("count", &Inner::count),
                          json::optional("note", &Inner::note)};
    }
};

template <>
struct json::Record<Outer> {
    // Appears in refusals, as in: expected struct Outer with 7 elements.
    static constexpr std::string_view name = "Outer";
    static auto fields() {
        // A missing required key refuses the object, a missing defaulted one takes the value given
        // here, and an absent optional is written as null. The default of 100 for scale belongs to
        // reading only: an Outer built in code starts at 0. With omitted_when_false a false flag
        // leaves no key in the text.
        return std::tuple{json::required("name", &Outer::name),
                          json::defaulted("scale", &Outer::scale, 100),
                          json::defaulted("flag", &Outer::flag).omitted_when_false(),
                          json::optional("dpi", &Outer::dpi),
                          json::required("inner", &Outer::inner),
                          json::defaulted("bytes", &Outer::bytes),
                          json::defaulted("shade", &Outer::shade, Shade::Light)};
    }
};

namespace {

struct Failure {
    const char* text;
    const char* message;
};

// A value of the wrong type or range is reported at its last character: 1.0 starts at column 30
// and fails at 32. A missing field is reported at the closing brace, a wrong length at the closing
// bracket. A repeated key is reported at the end of its second value, and this holds for unknown
// keys such as x too, though a single unknown key is skipped. The one-element array ["a"] fails
// because it ends before the required inner, while [1] already fails on the type of its first
// element.
TEST(Record, ReadingRefusesWithTheFirstFailureAndItsPosition) {
    const Failure cases[] = {
        {R"({"inner":{"count":1}})", "missing field `name` at line 1 column 21"},
        {R"({"name":"a","inner":{"count":1},"name":"b"})",
         "duplicate field `name` at line 1 column 42"},
        {R"({"name":"a","inner":{"count":1},"x":1,"x":2})",
         "duplicate field `x` at line 1 column 43"},
        {R"({"name":"a","inner":{"count":1.0}})",
         "invalid type: floating point `1.0`, expected u32 at line 1 column 32"},
        {R"({"name":"a","inner":{"count":-1}})",
         "invalid value: integer `-1`, expected u32 at line 1 column 31"},
        {R"({"name":"a","inner":{"count":4294967296}})",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 39"},
        {R"({"name":null,"inner":{"count":1}})",
         "invalid type: null, expected a string at line 1 column 12"},
        {R"({"name":"a","inner":null})",
         "invalid type: null, expected struct Inner at line 1 column 24"},
        {R"({"name":"a","scale":"1","inner":{"count":1}})",
         "invalid type: string \"1\", expected f64 at line 1 column 23"},
        {R"({"name":"a","inner":{"count":1},"shade":"dim"})",
         "unknown variant `dim`, expected one of `light`, `dark`, `mid` at line 1 column 45"},
        {R"({"name":"a","inner":{"count":1},"bytes":[256]})",
         "invalid value: integer `256`, expected u8 at line 1 column 44"},
        {R"(["a",1,true,null,{"count":1},[],"dark",9])",
         "invalid length 8, expected struct Outer with 7 elements at line 1 column 41"},
        {R"(["a"])", "invalid length 1, expected struct Outer with 7 elements at line 1 column 5"},
        {"[1]", "invalid type: integer `1`, expected a string at line 1 column 2"},
        {"{\n\"name\": \"a\"\n}", "missing field `inner` at line 3 column 1"},
    };
    for (const Failure& c : cases) {
        auto result = json::from_text<Outer>(c.text);
        ASSERT_FALSE(result.ok()) << c.text;
        EXPECT_EQ(result.error(), c.message) << c.text;
    }
}

// The unknown key holds nested objects and arrays, so the reader must pass over the whole value
// and still find inner after it. The known keys also come in another order than the table's.
TEST(Record, MissingKeysTakeTheirDefaultsAndUnknownKeysAreSkipped) {
    auto outer = json::from_text<Outer>(
        R"({"zzz":{"deep":[1,{"a":null}]},"inner":{"count":7},"name":"n","scale":100})");
    ASSERT_TRUE(outer.ok()) << outer.error();
    EXPECT_EQ(outer->name, "n");
    EXPECT_EQ(outer->scale, 100.0);
    EXPECT_FALSE(outer->flag);
    EXPECT_FALSE(outer->dpi.has_value());
    EXPECT_EQ(outer->inner.count, 7u);
    EXPECT_FALSE(outer->inner.note.has_value());
    EXPECT_EQ(outer->shade, Shade::Light);
}

TEST(Record, NegativeZeroKeepsItsSignThroughAFloatField) {
    // An integer has no negative zero, so -0 would lose its sign if it reached the double by way
    // of an integer.
    for (const char* zero : {"-0", "-0.0", "-0e0"}) {
        SCOPED_TRACE(zero);
        const std::string text =
            std::string(R"({"name":"n","scale":)") + zero + R"(,"inner":{"count":0}})";
        auto outer = json::from_text<Outer>(text);
        ASSERT_TRUE(outer.ok()) << outer.error();
        EXPECT_TRUE(std::signbit(outer->scale));
        // The closing comma is part of the search, so that a longer number such as -0.05 would not
        // match.
        EXPECT_NE(json::to_compact(*outer).find("\"scale\":-0.0,"), std::string::npos);
    }
}

TEST(Record, PositionalArrayGivesTheFieldsInTableOrder) {
    // Five of seven elements are enough: bytes and shade are defaulted and come last. Inner is
    // read by position as well, so [2, "x"] gives count 2 and note x.
    auto outer = json::from_text<Outer>(R"(["p", 50, true, 300, [2, "x"]])");
    ASSERT_TRUE(outer.ok()) << outer.error();
    EXPECT_EQ(outer->scale, 50.0);
    EXPECT_TRUE(outer->flag);
    EXPECT_EQ(outer->dpi, 300.0);
    EXPECT_EQ(outer->inner.note, "x");
}

TEST(Record, WritesKeysInTableOrderNullsForAbsentAndOmitsFalseFlags) {
    // The name mixes bytes that must be escaped (quote, tab, 0x01) with ones that must pass
    // unchanged (slash, 0x7f and a two-byte UTF-8 letter).
    Outer outer{"a\"\t\x01/\x7f\xc3\xa9", 100,      false,      std::nullopt,
                {3, std::nullopt},        {0, 255}, Shade::Dark};
    EXPECT_EQ(json::to_compact(outer),
              "{\"name\":\"a\\\"\\t\\u0001/\x7f\xc3\xa9\",\"scale\":100.0,\"dpi\":null,"
              "\"inner\":{\"count\":3,\"note\":null},\"bytes\":[0,255],\"shade\":\"dark\"}");
    // The flag now gets its key between scale and dpi, and the emptied array must stay on one line
    // even in the indented form.
    outer.flag = true;
    outer.bytes.clear();
    EXPECT_EQ(
        json::to_pretty(outer),
        "{\n  \"name\": \"a\\\"\\t\\u0001/\x7f\xc3\xa9\",\n  \"scale\": 100.0,\n  \"flag\": true,\n"
        "  \"dpi\": null,\n  \"inner\": {\n    \"count\": 3,\n    \"note\": null\n  },\n"
        "  \"bytes\": [],\n  \"shade\": \"dark\"\n}");
}

TEST(Record, TreesSortKeysAndReadWithoutPositions) {
    Outer outer{"n", 1.5, true, 72.0, {1, "x"}, {}, Shade::Mid};
    json::Tree tree = json::to_tree(outer);
    EXPECT_EQ(
        json::dump_compact(tree),
        R"({"bytes":[],"dpi":72.0,"flag":true,"inner":{"count":1,"note":"x"},"name":"n","scale":1.5,"shade":"mid"})");
    auto back = json::from_tree<Outer>(tree);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->inner.note, "x");
    // Changes the integer 1 to the float 1.0, which a u32 field refuses even though no fraction is
    // lost. A tree has no source text, so the message ends without a line and column.
    tree["inner"]["count"] = 1.0;
    auto refused = json::from_tree<Outer>(tree);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "invalid type: floating point `1.0`, expected u32");
}

TEST(Record, StrayBytesAreWrittenAsReplacementCharacters) {
    // Each stray byte gets its own replacement character: one for ff, three for the encoded
    // surrogate ed a0 80 and one for the c3 cut off at the end. The complete pair c3 a9 stays as
    // it is.
    Outer outer{"a\xff\xc3\xa9\xed\xa0\x80z\xc3",
                1,
                false,
                std::nullopt,
                {1, std::nullopt},
                {},
                Shade::Light};
    std::string text = json::to_compact(outer);
    EXPECT_TRUE(text.starts_with(
        "{\"name\":\"a\xef\xbf\xbd\xc3\xa9\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdz\xef\xbf\xbd\","));
    // The parser refuses malformed UTF-8, so its acceptance shows that the written text can be
    // read back.
    EXPECT_TRUE(json::parse(text).ok());
    EXPECT_EQ(json::to_tree(outer)["name"],
              "a\xef\xbf\xbd\xc3\xa9\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdz\xef\xbf\xbd");
}

// json::parse keeps repeated members, but parse_tree refuses them at any depth tried here. Column
// 17 is the second value of b, not its key.
TEST(Record, DynamicTreesRefuseRepeatedKeys) {
    auto tree = json::parse_tree(R"({"a":{"b":1,"b":2}})");
    ASSERT_FALSE(tree.ok());
    EXPECT_EQ(tree.error(), "duplicate field `b` at line 1 column 17");
}

}  // namespace
