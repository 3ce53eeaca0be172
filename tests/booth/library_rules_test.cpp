// The event library through the test host: the round trip, then one table of small changes to a
// valid library with the message each answers (the experience rules of an event's settings among
// them). A refused save leaves the stored file as it was, bytes and modification time.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "booth/support_library.hpp"
#include "support/file_content.hpp"
#include "support/temp_folder.hpp"

namespace {

using booth_test::Json;
using testing_support::modified_ns;
using testing_support::read_file;

// Each rule is tested by changing one valid library and saving it through a running host. Small
// builders (set, erase, raw, repeated and the layer makers) produce the changes, a Row pairs a
// change with the expected message, and check_rows sends the rows in order to one host and
// compares answer, stored bytes and modification time. Rows with two faults at once pin down which
// check answers first. The limit here is 10 × 1024 × 1024 bytes: a library of exactly that size is
// saved, one byte more is refused.
constexpr std::size_t kLimit = 10'485'760;

// One case of a table. The change edits a fresh copy of the valid library in place, and the text
// in what is added to failed checks, so that a failure inside the shared loop can be traced to its
// row.
struct Row {
    std::string what;
    std::function<void(Json&)> change;
    std::string message;  // empty: the library is saved
};

// Paths are JSON pointers with indexes counted from zero, so "/events/1/id" is the id of the
// second event. The text must begin with a slash unless it is empty.
Json::json_pointer at(const std::string& pointer) {
    return Json::json_pointer(pointer);
}

// Returns the edit instead of doing it, because the library does not exist until check_rows runs
// the row. Pointer and value are captured by copy, as the arguments are gone by then. Assigning
// through the pointer also adds an object key that was absent, which lets a row introduce an
// optional setting.
std::function<void(Json&)> set(const std::string& pointer, Json value) {
    return [pointer, value](Json& library) { library[at(pointer)] = value; };
}

// Splits the pointer into the enclosing object and the last key: "/events/1/id" erases "id" from
// "/events/1". The last part must name a key of an object, since erasing by text throws on an
// array.
std::function<void(Json&)> erase(const std::string& pointer) {
    return [pointer](Json& library) {
        const auto key = at(pointer);
        library[key.parent_pointer()].erase(key.back());
    };
}

// Marks a number whose exact spelling matters. A Json value keeps the number and not its text, so
// 1e0 would be dumped as 1.0 and -0 as 0, and the rows about spelling would test something else.
// The marked string is resolved by with_literals, which check_rows also applies to the value it
// expects back.
Json raw(const std::string& literal) {
    return "@raw:" + literal;
}

// Builds an array of equal copies, ids included. Used on events it therefore breaks the duplicate
// rule as well as the count, and the expected message for 501 events shows that the count is
// checked first.
Json repeated(const Json& item, std::size_t count) {
    return Json(std::vector<Json>(count, item));
}

// Two bytes a character, so that characters and bytes differ.
std::string cyrillic(std::size_t characters) {
    // The letter takes two bytes in UTF-8, so it is appended as a string. The name rows rely on
    // this: 120 letters are 240 bytes and pass, 121 are refused, so the limit of 120 is one of
    // characters.
    std::string text;
    for (std::size_t i = 0; i < characters; ++i)
        text += "я";
    return text;
}

// A small unrotated photo layer at the origin, which passes the layer rules, as the row with 40 of
// them shows. A list built from it can then fail on its count alone.
Json layer(const std::string& id) {
    return {{"id", id},   {"type", "photo"}, {"x", 0},       {"y", 0},
            {"width", 1}, {"height", 1},     {"rotation", 0}};
}

// Numbers the ids l0, l1 and so on, because two layers with one id in a template are refused.
// Copies made by repeated would fail on that rule even at the permitted 40.
Json layers(std::size_t count) {
    Json list = Json::array();
    for (std::size_t i = 0; i < count; ++i)
        list.push_back(layer("l" + std::to_string(i)));
    return list;
}

// Holds the host session and the short calls the tests share. GoogleTest builds a new fixture
// object for each test, so a host and its stored library are shared between the rows of one test
// but not between tests.
class LibraryRules : public ::testing::Test {
  protected:
    // Sends one request line and returns the parsed answer, an object with either "ok" or "error",
    // so that the tests compare values and not text.
    Json send(const std::string& line) { return booth_test::answer_of(session.host(), line); }
    Json save(const Json& library) {
        return send(booth_test::request_line("save_booth_library", {{"library", library}}));
    }
    Json read() { return send(R"({"cmd":"booth_library"})"); }
    // The file is looked up on disk beside the host's own answers, which is how a refusal is shown
    // to leave it alone.
    std::filesystem::path stored() const { return session.data() / "event-library.json"; }

    // Every row against one host: a refusal changes nothing, a pass reads back as it was sent.
    void check_rows(const std::vector<Row>& rows) {
        // Puts a valid library in place first, so that even a refusal in the first row has a
        // stored file to be compared with.
        ASSERT_EQ(save(booth_test::valid_library()), Json({{"ok", nullptr}}));
        for (const Row& row : rows) {
            // Starts again from the valid library for each row, so that changes do not pile up and
            // a message can come only from this row's change.
            Json library = booth_test::valid_library();
            row.change(library);
            // Taken anew for each row, because a row that passes replaces the stored file and
            // becomes the state that later refusals must preserve.
            const std::string before = read_file(stored());
            const long long written = modified_ns(stored());
            const Json answer = save(library);
            if (row.message.empty()) {
                EXPECT_EQ(answer, Json({{"ok", nullptr}})) << row.what;
                // Reads the library back through the host, so a value that was accepted but
                // altered or dropped on the way to the file fails here. The literals are resolved
                // on the expected side too, since the host answers with numbers and not with
                // marked strings.
                EXPECT_EQ(read(), Json({{"ok", Json::parse(booth_test::with_literals(library))}}))
                    << row.what;
            } else {
                EXPECT_EQ(answer, Json({{"error", row.message}})) << row.what;
                // Compared as a plain truth value because EXPECT_EQ would print both texts on a
                // mismatch, and after the row at the size limit the stored file is 10 MiB long.
                EXPECT_TRUE(read_file(stored()) == before) << row.what;
                // Equal bytes do not rule out that the same content was written again; the
                // modification time would show that.
                EXPECT_EQ(modified_ns(stored()), written) << row.what;
            }
        }
    }

    testing_support::HostSession session;
};

TEST_F(LibraryRules, ASavedLibraryReadsBackAndIsStoredCompactInKeyOrder) {
    // Before the first save the answer is null and not an error, and the next check makes sure
    // that asking did not create the file.
    EXPECT_EQ(read(), Json({{"ok", nullptr}}));
    EXPECT_FALSE(std::filesystem::exists(stored()));

    const Json library = booth_test::valid_library();
    EXPECT_EQ(save(library), Json({{"ok", nullptr}}));
    EXPECT_EQ(read(), Json({{"ok", library}}));
    // nlohmann's compact text lists every object's keys in byte order, as the file must.
    EXPECT_EQ(read_file(stored()), library.dump());
    // No row in the tables changes "editor", yet it must be stored as sent, with the 2 still a
    // whole number and no spaces added.
    EXPECT_NE(read_file(stored()).find(R"("editor":{"zoom":2})"), std::string::npos);
}

// The request line is longer than the library it carries, so a limit applied to the whole line
// would refuse this save. The file size then confirms that the library really fills the limit to
// the byte.
TEST_F(LibraryRules, TheSizeLimitCountsTheStoredBytes) {
    EXPECT_EQ(save(booth_test::library_of_size(kLimit)), Json({{"ok", nullptr}}));
    EXPECT_EQ(std::filesystem::file_size(stored()), kLimit);
}

TEST_F(LibraryRules, EachRuleAnswersItsMessage) {
    // Limits are tested on both sides where they matter: ids of 100 and 101 bytes, 40 and 41
    // layers, rotations of 360 and 360.5. Boxes have a small tolerance, as 0.0005 beyond the page
    // passes and 0.002 does not. Whole-number fields are strict about spelling, so version 1.0,
    // photoIndex 1e0 and photoCount 2.0 are refused although their values would fit. The first row
    // leaves a 10 MiB file in place, and the refusals after it are compared with that file until
    // the id of 100 bytes passes.
    std::vector<Row> rows{
        {"exactly the size limit", [](Json& l) { l = booth_test::library_of_size(kLimit); }, ""},
        {"one byte over the size limit",
         [](Json& l) { l = booth_test::library_of_size(kLimit + 1); }, "Unsupported event library"},
        {"version 1.0", set("/version", raw("1.0")), "Unsupported event library"},
        {"version 1e0", set("/version", raw("1e0")), "Unsupported event library"},
        {"version \"1\"", set("/version", "1"), "Unsupported event library"},
        {"version 2", set("/version", 2), "Unsupported event library"},
        {"no version", erase("/version"), "Unsupported event library"},
        {"not an object", [](Json& l) { l = Json::array({l}); }, "Unsupported event library"},
        {"no events", erase("/events"), "Missing events"},
        {"events an object", set("/events", Json::object()), "Missing events"},
        {"templates a string", set("/templates", "strip"), "Missing templates"},
        {"no events and no selection",
         [](Json& l) {
             // With no events and no selected id two rules are broken. The expected message is the
             // one about the limit, so the counts are checked before the selection.
             l["events"] = Json::array();
             l.erase("selectedEventId");
         },
         "Event library limit exceeded"},
        {"501 events", [](Json& l) { l["events"] = repeated(l["events"][0], 501); },
         "Event library limit exceeded"},
        {"no templates", set("/templates", Json::array()), "Event library limit exceeded"},
        {"201 templates", [](Json& l) { l["templates"] = repeated(l["templates"][0], 201); },
         "Event library limit exceeded"},
        {"event without id", erase("/events/1/id"), "Missing ID"},
        {"template id a number", set("/templates/1/id", 7), "Missing ID"},
        {"id with an underscore", set("/events/1/id", "after_party"),
         "Invalid or duplicate library ID"},
        {"empty id", set("/events/1/id", ""), "Invalid or duplicate library ID"},
        {"id of 101 bytes", set("/events/1/id", std::string(101, 'a')),
         "Invalid or duplicate library ID"},
        {"id of 100 bytes", set("/events/1/id", std::string(100, 'a')), ""},
        {"non-ASCII id", set("/events/1/id", "fête"), "Invalid or duplicate library ID"},
        {"two events with one id", set("/events/1/id", "wedding"),
         "Invalid or duplicate library ID"},
        {"an event and a template with one id", set("/events/1/id", "strip"),
         "Invalid or duplicate library ID"},
        {"event without name", erase("/events/0/name"), "Missing name"},
        {"template name a number", set("/templates/0/name", 5), "Missing name"},
        {"name of 120 characters", set("/events/1/name", cyrillic(120)), ""},
        {"name of 121 characters", set("/events/1/name", cyrillic(121)),
         "Names must contain 1–120 characters"},
        {"name of 120 characters and a leading space",
         set("/events/1/name", " " + std::string(120, 'x')), "Names must contain 1–120 characters"},
        {"name of only spaces", set("/templates/1/name", "   "),
         "Names must contain 1–120 characters"},
        {"name of Unicode white space only", set("/templates/1/name", "\u00a0\u3000"),
         "Names must contain 1–120 characters"},
        {"empty name", set("/events/0/name", ""), "Names must contain 1–120 characters"},
        {"selected id of no event", set("/selectedEventId", "funeral"),
         "Selected event is missing"},
        {"selected id of a template", set("/selectedEventId", "strip"),
         "Selected event is missing"},
        {"no selected id", erase("/selectedEventId"), "Selected event is missing"},
        {"width a string", set("/templates/0/width", "50"), "Missing template width"},
        {"no height", erase("/templates/1/height"), "Missing template height"},
        {"width 500", set("/templates/1/width", 500), ""},
        {"width 500.5", set("/templates/1/width", 500.5), "Invalid template dimensions"},
        {"height 9.99", set("/templates/1/height", 9.99), "Invalid template dimensions"},
        {"no slots", erase("/templates/0/slots"), "Missing photo slots"},
        {"no slot", set("/templates/0/slots", Json::array()), "Use 1–8 photo slots"},
        {"nine slots",
         [](Json& l) { l["templates"][0]["slots"] = repeated(l["templates"][0]["slots"][0], 9); },
         "Use 1–8 photo slots"},
        {"eight slots",
         [](Json& l) { l["templates"][0]["slots"] = repeated(l["templates"][0]["slots"][0], 8); },
         ""},
        {"slot x a string", set("/templates/0/slots/1/x", "5"), "Invalid box"},
        {"no text box", erase("/templates/1/textRect"), "Invalid box"},
        {"text box width null", set("/templates/1/textRect/width", nullptr), "Invalid box"},
        {"box 0.0005 beyond the page", set("/templates/1/slots/0/width", 100.0005), ""},
        {"box 0.002 beyond the page", set("/templates/1/slots/0/width", 100.002),
         "Template boxes must fit inside the page"},
        {"text box below the page", set("/templates/1/textRect/y", 91),
         "Template boxes must fit inside the page"},
        {"box of no width", set("/templates/0/slots/0/width", 0),
         "Template boxes must fit inside the page"},
        {"box left of the page", set("/templates/0/slots/0/x", -0.5),
         "Template boxes must fit inside the page"},
        {"box off the page before a bad photo number",
         [](Json& l) {
             // The bad photo number is in the first slot and the bad box in the second, yet the
             // box must answer. Checking each slot completely before the next would give "Invalid
             // photo number", so the boxes of the template have to be checked before its photo
             // numbers.
             l["templates"][0]["slots"][0]["photoIndex"] = 9;
             l["templates"][0]["slots"][1]["y"] = 149;
         },
         "Template boxes must fit inside the page"},
        {"photoIndex 4", set("/templates/0/slots/0/photoIndex", 4), "Invalid photo number"},
        {"photoIndex 3.0", set("/templates/0/slots/1/photoIndex", raw("3.0")),
         "Invalid photo number"},
        {"photoIndex -0", set("/templates/0/slots/0/photoIndex", raw("-0")),
         "Invalid photo number"},
        {"photoIndex 1e0", set("/templates/0/slots/0/photoIndex", raw("1e0")),
         "Invalid photo number"},
        {"no photoIndex", erase("/templates/1/slots/0/photoIndex"), "Invalid photo number"},
        {"kind strip", set("/templates/0/kind", "strip"), "Invalid template product"},
        {"no kind", erase("/templates/1/kind"), "Invalid template product"},
        {"no layers", erase("/templates/0/layers"), ""},
        {"layers null", set("/templates/0/layers", nullptr), "Invalid template layers"},
        {"layers an object", set("/templates/0/layers", Json::object()), "Invalid template layers"},
        {"40 layers", set("/templates/0/layers", layers(40)), ""},
        {"41 layers", set("/templates/0/layers", layers(41)), "Use up to 40 template layers"},
        {"layer without id", erase("/templates/0/layers/1/id"), "Missing layer ID"},
        {"layer id a number", set("/templates/0/layers/0/id", 1), "Missing layer ID"},
        {"one layer id twice in a template", set("/templates/0/layers/1/id", "title"),
         "Invalid template layer"},
        {"layer type video", set("/templates/0/layers/0/type", "video"), "Invalid template layer"},
        {"layer x a string", set("/templates/0/layers/0/x", "1"), "Invalid layer position"},
        {"layer without height", erase("/templates/0/layers/0/height"), "Invalid layer size"},
        {"layer without rotation", erase("/templates/1/layers/0/rotation"),
         "Invalid layer rotation"},
        {"layer rotated 360", set("/templates/1/layers/0/rotation", 360), ""},
        {"layer rotated 360.5", set("/templates/1/layers/0/rotation", 360.5),
         "Template layer is outside the canvas"},
        {"layer 0.002 beyond the canvas", set("/templates/0/layers/1/height", 150.002),
         "Template layer is outside the canvas"},
        {"layer of no width", set("/templates/0/layers/0/width", 0),
         "Template layer is outside the canvas"},
        {"layer above the canvas", set("/templates/0/layers/0/y", -1),
         "Template layer is outside the canvas"},
        {"event without settings", erase("/events/1/settings"), "Missing event settings"},
        {"settings an array", set("/events/1/settings", Json::array()), "Missing event settings"},
        {"photoCount 5", set("/events/0/settings/photoCount", 5), "Invalid capture settings"},
        {"photoCount 0", set("/events/0/settings/photoCount", 0), "Invalid capture settings"},
        {"photoCount 2.0", set("/events/0/settings/photoCount", raw("2.0")),
         "Invalid capture settings"},
        {"countdown 31", set("/events/1/settings/countdown", 31), "Invalid capture settings"},
        {"no countdown", erase("/events/1/settings/countdown"), "Invalid capture settings"},
        {"booth template of kind magnet", set("/events/0/settings/boothTemplateId", "magnet"),
         "An event references a missing template"},
        {"booth template of no template", set("/events/1/settings/boothTemplateId", "ghost"),
         "An event references a missing template"},
        {"magnet template an event id", set("/events/1/settings/magnetTemplateId", "wedding"),
         "An event references a missing template"},
        {"no magnet template", erase("/events/0/settings/magnetTemplateId"),
         "An event references a missing template"},
        {"experience before capture settings",
         [](Json& l) {
             // Both values are out of range: 5 photos are already refused, and tint ends at 100.
             // The answer must name the tint, which fixes the order of the two groups of checks
             // within an event.
             l["events"][0]["settings"]["photoCount"] = 9;
             l["events"][0]["settings"]["tint"] = 101;
         },
         "Invalid tint"},
    };
    check_rows(rows);
}

// The experience keys of an event's settings, each row one key of the second event.
TEST_F(LibraryRules, EachExperienceRuleAnswersItsMessage) {
    // A numeric setting and its two ends, both of which are themselves accepted values.
    struct Range {
        std::string key;
        double low;
        double high;
    };
    // Each entry yields six rows in the loop below, so these nine make 54. A setting added here
    // gets the same six checks, provided that its message is "Invalid " followed by its key.
    const std::vector<Range> ranges{
        {"digitalZoom", 1, 4},      {"exposureEV", -3, 3},     {"temperature", 2500, 10000},
        {"tint", -100, 100},        {"softening", 0, 1},       {"videoSpeed", 0.25, 4},
        {"animationOpacity", 0, 1}, {"keyTolerance", 0.01, 1}, {"keySmoothness", 0.001, 0.5},
    };
    // Ends with a slash so that a key can be appended directly to form the full pointer. The
    // second event is used, so the first one stays valid and cannot be the source of a message.
    const std::string settings = "/events/1/settings/";
    std::vector<Row> rows;
    for (const Range& range : ranges) {
        const std::string pointer = settings + range.key;
        const std::string message = "Invalid " + range.key;
        // A thousandth of the range, so the values outside stay near the ends whatever the scale:
        // digitalZoom is tried at 0.997 and 4.003, temperature at 2492.5 and 10007.5.
        const double step = (range.high - range.low) / 1000;
        // The ends are doubles and are sent with a decimal point, as in 1.0. These settings accept
        // that spelling, unlike the whole-number fields.
        rows.push_back({range.key + " at its low end", set(pointer, range.low), ""});
        rows.push_back({range.key + " at its high end", set(pointer, range.high), ""});
        rows.push_back({range.key + " below", set(pointer, range.low - step), message});
        rows.push_back({range.key + " above", set(pointer, range.high + step), message});
        // A key that is present with null is refused like a wrong type, and not treated as if it
        // had been left out.
        rows.push_back({range.key + " null", set(pointer, nullptr), message});
        rows.push_back({range.key + " a string", set(pointer, "1"), message});
    }
    // A welcome layer that passes, as the row with 20 copies of it shows. The two variants after
    // it each differ in one key, so their refusals can be put down to that key.
    const Json welcome = {{"type", "start"}, {"x", 0},        {"y", 0},        {"width", 10},
                          {"height", 10},    {"rotation", 0}, {"fontSize", 12}};
    Json without_font = welcome;
    without_font.erase("fontSize");
    Json unknown_type = welcome;
    unknown_type["type"] = "logo";
    // 64 hexadecimal digits, the accepted length. Rows cut it to vary one property: substr(1)
    // leaves 63 digits, "g" before those restores the length with a bad digit, and the 22
    // characters of "0123456789abcdefABCDEF" before substr(22) make 22 + 42 = 64 again, with
    // digits of both cases.
    const std::string hash(64, 'a');
    // Makes a question with a fixed, valid title, so that a row varies the id or the type. A
    // choice made this way has no options yet, which is a case of its own in the last row.
    const auto question = [](const std::string& id, const std::string& type) {
        return Json{{"id", id}, {"title", "Your name?"}, {"type", type}};
    };
    Json choice = question("q2", "choice");
    // The options are 100 equal texts and are accepted, so the rule limits their number and
    // refuses blank ones but does not ask them to differ.
    choice["options"] = repeated("Yes", 100);
    Json too_many_choices = choice;
    too_many_choices["options"] = repeated("Yes", 101);
    Json blank_choice = choice;
    blank_choice["options"] = {"Yes", " "};
    Json short_with_options = question("q3", "short");
    // A number where a list would belong. The row that uses it passes, which shows that options
    // are checked for choice questions and ignored for a short one.
    short_with_options["options"] = 5;
    // Changes several settings in one row, for rules that depend on more than one key, such as a
    // PIN that is on together with its hash and salt. The returned function keeps its own copies,
    // because values ends with this call while the row runs later.
    const auto with = [&settings](Json values) {
        return [values, settings](Json& l) {
            for (const auto& [key, value] : values.items())
                l[at(settings + key)] = value;
        };
    };
    // A switch counts as on only when it is the boolean true: the text "true" for pinEnabled
    // passes without a hash. Lists are limited by length and not by distinct entries, so photo
    // twice passes while five times gif is refused. The PIN salt may have 8 to 128 bytes. A
    // timeout of 600 passes, but 600.0 is refused for its spelling. Temperature 2499.9 comes
    // closer to the low end than the step of 7.5 used above.
    const std::vector<Row> more{
        {"the order of the numeric keys", with({{"keySmoothness", 9}, {"digitalZoom", 9}}),
         "Invalid digitalZoom"},
        {"temperature 2499.9", set(settings + "temperature", 2499.9), "Invalid temperature"},
        {"no capture mode", set(settings + "enabledCaptureModes", Json::array()),
         "Choose available guest capture modes"},
        {"photo twice", set(settings + "enabledCaptureModes", {"photo", "photo"}), ""},
        {"all four modes",
         set(settings + "enabledCaptureModes", {"photo", "gif", "boomerang", "video"}), ""},
        {"five modes", set(settings + "enabledCaptureModes", repeated("gif", 5)),
         "Choose available guest capture modes"},
        {"unknown mode", set(settings + "enabledCaptureModes", {"selfie"}),
         "Choose available guest capture modes"},
        {"modes null", set(settings + "enabledCaptureModes", nullptr),
         "Choose available guest capture modes"},
        {"20 welcome layers", set(settings + "welcomeLayers", repeated(welcome, 20)), ""},
        {"21 welcome layers", set(settings + "welcomeLayers", repeated(welcome, 21)),
         "Invalid welcome screen layers"},
        {"welcome layer without fontSize", set(settings + "welcomeLayers", {welcome, without_font}),
         "Invalid welcome screen layers"},
        {"welcome layer of unknown type", set(settings + "welcomeLayers", {unknown_type}),
         "Invalid welcome screen layers"},
        {"PIN off without hash", with({{"pinEnabled", false}}), ""},
        {"PIN \"true\" without hash", with({{"pinEnabled", "true"}}), ""},
        {"PIN on",
         with({{"pinEnabled", true},
               {"pinHash", "0123456789abcdefABCDEF" + hash.substr(22)},
               {"pinSalt", "12345678"}}),
         ""},
        {"PIN on without hash", with({{"pinEnabled", true}, {"pinSalt", "12345678"}}),
         "Set a valid operator PIN"},
        {"PIN hash of 63 digits",
         with({{"pinEnabled", true}, {"pinHash", hash.substr(1)}, {"pinSalt", "12345678"}}),
         "Set a valid operator PIN"},
        {"PIN hash not hexadecimal",
         with({{"pinEnabled", true}, {"pinHash", "g" + hash.substr(1)}, {"pinSalt", "12345678"}}),
         "Set a valid operator PIN"},
        {"PIN salt of 7 bytes",
         with({{"pinEnabled", true}, {"pinHash", hash}, {"pinSalt", "1234567"}}),
         "Set a valid operator PIN"},
        {"PIN salt of 128 bytes",
         with({{"pinEnabled", true}, {"pinHash", hash}, {"pinSalt", std::string(128, 's')}}), ""},
        {"PIN salt of 129 bytes",
         with({{"pinEnabled", true}, {"pinHash", hash}, {"pinSalt", std::string(129, 's')}}),
         "Set a valid operator PIN"},
        {"sharing time-out 0", set(settings + "sharingTimeout", 0), ""},
        {"sharing time-out 600", set(settings + "sharingTimeout", 600), ""},
        {"sharing time-out 601", set(settings + "sharingTimeout", 601),
         "Sharing timeout must be 0–600 seconds"},
        {"sharing time-out -1", set(settings + "sharingTimeout", -1),
         "Sharing timeout must be 0–600 seconds"},
        {"sharing time-out 30.5", set(settings + "sharingTimeout", 30.5),
         "Sharing timeout must be 0–600 seconds"},
        {"sharing time-out 600.0", set(settings + "sharingTimeout", raw("600.0")),
         "Sharing timeout must be 0–600 seconds"},
        {"sharing time-out null", set(settings + "sharingTimeout", nullptr),
         "Sharing timeout must be 0–600 seconds"},
        {"agreement off without text", with({{"disclaimerEnabled", false}}), ""},
        {"agreement without text", with({{"disclaimerEnabled", true}}), "Enter a guest agreement"},
        {"blank agreement", with({{"disclaimerEnabled", true}, {"disclaimerText", " \n\t"}}),
         "Enter a guest agreement"},
        {"agreement of 24,000 bytes",
         with({{"disclaimerEnabled", true}, {"disclaimerText", std::string(24'000, 'a')}}), ""},
        {"agreement of 24,001 bytes",
         with({{"disclaimerEnabled", true}, {"disclaimerText", std::string(24'001, 'a')}}),
         "Enter a guest agreement"},
        {"survey off without questions", with({{"surveyEnabled", false}}), ""},
        {"survey without questions", with({{"surveyEnabled", true}}), "Add survey questions"},
        {"survey questions an object",
         with({{"surveyEnabled", true}, {"surveyQuestions", Json::object()}}),
         "Add survey questions"},
        {"survey of no question",
         with({{"surveyEnabled", true}, {"surveyQuestions", Json::array()}}),
         "Add a survey question"},
        {"21 questions", set(settings + "surveyQuestions", repeated(question("q", "long"), 21)),
         "Use up to 20 questions"},
        {"question without id", set(settings + "surveyQuestions", {Json{{"title", "Name"}}}),
         "Missing question ID"},
        {"two questions with one id",
         set(settings + "surveyQuestions", {question("q", "email"), question("q", "phone")}),
         "Invalid survey question"},
        {"blank title",
         set(settings + "surveyQuestions",
             {Json{{"id", "q"}, {"title", "\u2003"}, {"type", "short"}}}),
         "Invalid survey question"},
        {"title of 501 bytes",
         set(settings + "surveyQuestions",
             {Json{{"id", "q"}, {"title", std::string(501, 't')}, {"type", "short"}}}),
         "Invalid survey question"},
        {"question of unknown type", set(settings + "surveyQuestions", {question("q", "date")}),
         "Invalid survey question"},
        {"choice of 100 options and a short one with any options",
         with({{"surveyEnabled", true}, {"surveyQuestions", {choice, short_with_options}}}), ""},
        {"choice of 101 options", set(settings + "surveyQuestions", {too_many_choices}),
         "Invalid survey choices"},
        {"choice with a blank option", set(settings + "surveyQuestions", {blank_choice}),
         "Invalid survey choices"},
        {"choice without options", set(settings + "surveyQuestions", {question("q", "choice")}),
         "Invalid survey choices"},
    };
    // Joins both groups so that one host answers them in a single run. Since check_rows rebuilds
    // the library for each row, the order affects only which stored file a refusal is compared
    // with.
    rows.insert(rows.end(), more.begin(), more.end());
    check_rows(rows);
}

}  // namespace
