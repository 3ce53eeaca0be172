// The guest-data check in process, as a table: the commands that store guest data call it before
// anything is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "booth/guest_data.hpp"
#include "booth/support_library.hpp"

namespace {

using booth_test::Json;

// Runs booth::validate_guest_data over one table of inputs, without a host or any file. The
// builders make data that lies exactly on a limit or one step past it, and each row pairs such
// data with the message it must get. The last row breaks two rules at once and so fixes their
// order: answers are judged before the signature.
const std::string kPrefix = "data:image/png;base64,";

// The default lengths of 3 and 5 bytes stay far below the limits of 8,000 and 500, so a row that
// stretches one measure fails or passes on that measure alone.
Json answers(std::size_t count, std::size_t value_bytes = 3, std::size_t question_bytes = 5) {
    Json list = Json::array();
    for (std::size_t i = 0; i < count; ++i)
        list.push_back({{"question", std::string(question_bytes, 'q')},
                        {"value", std::string(value_bytes, 'v')}});
    return list;
}

// Guest data whose compact JSON takes exactly `bytes` bytes.
Json of_size(std::size_t bytes) {
    // The empty "notes" is already in place when the size is taken, so its key and quotes are
    // counted. This base takes 40 bytes, and each "n" adds one because it needs no escaping:
    // 2,000,000 bytes means 1,999,960 letters. A request below 40 would wrap around in the
    // unsigned subtraction.
    Json data = {{"consent", {{"accepted", true}}}, {"notes", ""}};
    data["notes"] = std::string(bytes - data.dump().size(), 'n');
    return data;
}

struct Row {
    std::string what;
    Json guest_data;
    std::string message;  // empty: passes
};

TEST(GuestData, EachRuleAnswersItsMessage) {
    // Guest data that is neither null nor an object is refused, while "answers" or "signature" of
    // the wrong type passes unchecked. The prefix has 22 characters, so cutting it to 21 drops
    // just the comma.
    const std::vector<Row> rows{
        {"null", nullptr, ""},
        {"an empty object", Json::object(), ""},
        {"an array", Json::array(), "Guest response is too large"},
        {"a string", "hello", "Guest response is too large"},
        {"true", true, "Guest response is too large"},
        {"2,000,000 bytes", of_size(2'000'000), ""},
        {"2,000,001 bytes", of_size(2'000'001), "Guest response is too large"},
        {"20 answers", {{"answers", answers(20)}}, ""},
        {"21 answers", {{"answers", answers(21)}}, "Invalid guest answers"},
        {"an answer of 8,000 bytes", {{"answers", answers(1, 8'000)}}, ""},
        {"an answer of 8,001 bytes", {{"answers", answers(1, 8'001)}}, "Invalid guest answers"},
        {"a question of 500 bytes", {{"answers", answers(1, 1, 500)}}, ""},
        {"a question of 501 bytes", {{"answers", answers(1, 1, 501)}}, "Invalid guest answers"},
        {"an answer without value",
         {{"answers", {{{"question", "Name"}}}}},
         "Invalid guest answers"},
        {"an answer value a number",
         {{"answers", {{{"question", "Age"}, {"value", 7}}}}},
         "Invalid guest answers"},
        {"an answer that is no object", {{"answers", {"Yes"}}}, "Invalid guest answers"},
        {"answers not an array", {{"answers", "all of them"}}, ""},
        {"an empty signature", {{"signature", ""}}, ""},
        {"exactly the prefix", {{"signature", kPrefix}}, ""},
        {"a PNG data URL", {{"signature", kPrefix + "iVBORw0KGgo="}}, ""},
        {"a JPEG data URL",
         {{"signature", "data:image/jpeg;base64,/9j/"}},
         "Invalid guest signature"},
        {"the prefix cut short", {{"signature", kPrefix.substr(0, 21)}}, "Invalid guest signature"},
        {"the prefix in capitals",
         {{"signature", "DATA:IMAGE/PNG;BASE64,"}},
         "Invalid guest signature"},
        {"a signature that is no string", {{"signature", 5}}, ""},
        {"bad answers before a bad signature",
         {{"answers", answers(21)}, {"signature", "x"}},
         "Invalid guest answers"},
    };
    for (const Row& row : rows) {
        const Status checked = booth::validate_guest_data(row.guest_data);
        // The error text is streamed only when the expectation fails, so error() is not called on
        // a check that passed.
        if (row.message.empty())
            EXPECT_TRUE(checked) << row.what << ": " << checked.error();
        else
            EXPECT_EQ(checked ? "" : checked.error(), row.message) << row.what;
    }
}

}  // namespace
