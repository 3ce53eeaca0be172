// The print budget over session records as they lie on disk: the limits of the session's event,
// the counted statuses, roots shared by reprints, saturating sums and the records that refuse.
#include "booth/print_budget.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/file_content.hpp"
#include "support/temp_folder.hpp"

namespace {

using booth::Tree;

// Writes an event library and session records as raw JSON into a temporary folder and asks
// booth::check_budget whether some more sheets still fit. The sheets used are summed from the
// records on disk, and the record handed to check supplies the id, root and event to compare with.
// planned_sheets, which works out a number of sheets from chosen products and copies, is tested
// apart and without files. The tables expect exact messages, with "passed" standing for success.
constexpr const char* kEventLimit =
    "Event print limit reached (7/10 sheets). Increase the limit in Printers to continue.";

class Budget : public testing::Test {
  protected:
    // The library's settings of event "e1", as JSON text so that literals stay as written.
    void limits(const std::string& settings) {
        // Event e0 comes first and has no settings, so the event must be found by its id and not
        // by its position.
        testing_support::write_file(
            data() / "event-library.json",
            R"({"events":[{"id":"e0"},{"id":"e1","settings":)" + settings + "}]}");
    }
    // The folder is named by id, while the record's own id stands in text, so callers keep the two
    // equal.
    void session(const std::string& id, const std::string& text) {
        testing_support::write_file(data() / "booth" / id / "session.json", text);
    }
    std::filesystem::path data() const { return folder_.path(); }
    Status check(const Tree& record, std::uint64_t requested) const {
        return booth::check_budget(data(), record, requested);
    }

  private:
    testing_support::TempFolder folder_;
};

// Has no products and no rootSessionId, so it brings no sheets of its own and draws on its own
// session budget.
Tree fresh(const std::string& id) {
    return Tree{{"id", id}, {"eventId", "e1"}, {"products", Tree::array()}};
}

std::string error_of(const Status& status) {
    return status ? std::string("passed") : status.error();
}

TEST_F(Budget, TheEventsUsageIsHeldAgainstItsLimit) {
    limits(R"({"printLimits":true,"eventPrintLimit":10,"sessionPrintLimit":8})");
    // The submitted product counts 2 * 3 = 6 sheets and the ready one nothing. booth-b adds 1, as
    // a missing copies counts as one, which makes 7; booth-other belongs to another event.
    session("booth-a", R"({"id":"booth-a","eventId":"e1","products":[
        {"status":"submitted","pages":2,"copies":3},{"status":"ready","pages":100}]})");
    session("booth-b",
            R"({"id":"booth-b","eventId":"e1","products":[{"status":"review","pages":1}]})");
    session("booth-other", R"({"id":"booth-other","eventId":"e2","products":[
        {"status":"submitted","pages":50}]})");
    // A folder without session.json is passed over and is not treated as an unreadable record.
    std::filesystem::create_directories(data() / "booth" / "booth-empty");
    // 7 + 3 = 10 just meets the limit, 7 + 4 = 11 exceeds it.
    EXPECT_EQ(error_of(check(fresh("booth-c"), 3)), "passed");
    EXPECT_EQ(error_of(check(fresh("booth-c"), 4)), kEventLimit);
}

TEST_F(Budget, AReprintDrawsOnItsRootsSessionBudget) {
    limits(R"({"printLimits":true,"eventPrintLimit":100,"sessionPrintLimit":8})");
    // Submitting counts like submitted, so the root has used 2 * 2 + 1 * 2 = 6 sheets.
    session("booth-a", R"({"id":"booth-a","eventId":"e1","products":[
        {"status":"submitted","pages":2,"copies":2},{"status":"submitting","pages":1,"copies":2}]})");
    // The id is new, but rootSessionId ties it to booth-a: 6 + 2 = 8 fits and 6 + 3 = 9 does not.
    const Tree reprint{{"id", "booth-r"},
                       {"rootSessionId", "booth-a"},
                       {"eventId", "e1"},
                       {"products", Tree::array()}};
    EXPECT_EQ(error_of(check(reprint, 2)), "passed");
    EXPECT_EQ(error_of(check(reprint, 3)), "Session print limit reached (6/8 sheets).");
    // A session with no such root starts at 0, so all 8 fit, and the event stands at 14 of 100.
    EXPECT_EQ(error_of(check(fresh("booth-c"), 8)), "passed");
}

TEST_F(Budget, LimitsApplyOnlyWhenSwitchedOnAndSet) {
    // This record shows when the sessions matter: it does not disturb the rows with limits off or
    // with a bad limit, and is reported only once both limits are valid.
    session("booth-bad", "{not json");
    // Only the boolean true switches the limits on, not the string "true". A limit has to be a
    // non-negative integer of at most 64 bits: 5.5, -1, 1e2 (a floating-point number to the
    // parser) and 2^64 count as not set.
    const struct {
        const char* settings;
        const char* answer;
    } cases[] = {
        {R"({"eventPrintLimit":0,"sessionPrintLimit":0})", "passed"},
        {R"({"printLimits":"true","eventPrintLimit":0,"sessionPrintLimit":0})", "passed"},
        {R"({"printLimits":true,"eventPrintLimit":5.5})", "Set the event print limit"},
        {R"({"printLimits":true,"eventPrintLimit":1e2,"sessionPrintLimit":1})",
         "Set the event print limit"},
        {R"({"printLimits":true,"eventPrintLimit":-1,"sessionPrintLimit":1})",
         "Set the event print limit"},
        {R"({"printLimits":true,"eventPrintLimit":3,"sessionPrintLimit":18446744073709551616})",
         "Set the session print limit"},
        {R"({"printLimits":true,"eventPrintLimit":3,"sessionPrintLimit":3})",
         "A session record cannot be read. Review it before printing with limits enabled."},
    };
    for (const auto& row : cases) {
        limits(row.settings);
        EXPECT_EQ(error_of(check(fresh("booth-c"), 1)), row.answer) << row.settings;
    }
    // Without a library there is no limit to apply, so the unreadable record does not matter
    // either.
    std::filesystem::remove(data() / "event-library.json");
    EXPECT_EQ(error_of(check(fresh("booth-c"), 1)), "passed");
}

TEST_F(Budget, UntrustedCountsSaturateOrCountOne) {
    // The event limit is 2^64 - 2, one below the largest count, so a saturated sum can still
    // exceed it.
    limits(
        R"({"printLimits":true,"eventPrintLimit":18446744073709551614,"sessionPrintLimit":18446744073709551615})");
    // Neither count is a non-negative integer: each counts one sheet.
    session("booth-a", R"({"id":"booth-a","eventId":"e1","products":[
        {"status":"submitted","pages":1e2,"copies":[1,2,3]},
        {"status":"review","pages":-1,"copies":18446744073709551616}]})");
    // The two products count one sheet each. 2 + (2^64 - 4) meets the limit exactly, and one sheet
    // more exceeds it.
    EXPECT_EQ(error_of(check(fresh("booth-c"), 18446744073709551612u)), "passed");
    EXPECT_EQ(error_of(check(fresh("booth-c"), 18446744073709551613u)),
              "Event print limit reached (2/18446744073709551614 sheets). Increase the limit in "
              "Printers to continue.");
    // A sum that wrapped would look small and pass.
    session("booth-b", R"({"id":"booth-b","eventId":"e1","products":[
        {"status":"submitted","pages":18446744073709551615,"copies":20}]})");
    // The sum stays at 2^64 - 1, so even a request for 0 sheets is refused. Wrapped, the 20 copies
    // would give 2^64 - 20.
    EXPECT_EQ(error_of(check(fresh("booth-c"), 0)),
              "Event print limit reached (18446744073709551615/18446744073709551614 sheets). "
              "Increase the limit in Printers to continue.");
}

TEST_F(Budget, ARecordOfTheEventWithoutProductsRefusesAndAFifoIsNotWaitedOn) {
    limits(R"({"printLimits":true,"eventPrintLimit":3,"sessionPrintLimit":3})");
    session("booth-a", R"({"id":"booth-a","eventId":"e1","products":{}})");
    EXPECT_EQ(error_of(check(fresh("booth-c"), 1)), "Session record is invalid");
    std::filesystem::remove(data() / "booth" / "booth-a" / "session.json");
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // check that waited would hang. Any refusal will do.
    ASSERT_EQ(::mkfifo((data() / "booth" / "booth-a" / "session.json").c_str(), 0600), 0);
    EXPECT_NE(error_of(check(fresh("booth-c"), 1)), "passed");
}

TEST(PlannedSheets, CopiesPositionsAndReadiness) {
    // Position 0 is ready with two pages, 1 is already submitted, 2 is ready without a page count,
    // and 3 does not exist.
    const Tree session = Tree::parse(R"({"products":[{"status":"ready","pages":2},
        {"status":"submitted","pages":1},{"status":"ready"}]})");
    // The two lists run in parallel and must be equally long. The last row names product 0 twice
    // and adds 2 * 3 + 2 * 2 = 10 sheets.
    const struct {
        const char* indices;
        const char* copies;
        std::string answer;
    } cases[] = {
        {"[0,0,0]", "[1,1,1]", "Invalid print products"},
        {"[0]", "[1,1]", "Invalid print products"},
        {"[0]", "[0]", "Choose 1–20 copies"},
        {"[0]", "[21]", "Choose 1–20 copies"},
        {"[3]", "[1]", "Missing print product"},
        {"[1]", "[1]",
         "This job has already been submitted or needs review. Check Print Center; "
         "create a new layout for an intentional reprint."},
        {"[2]", "[1]", "Missing page count"},
        {"[0,0]", "[3,2]", "10"},
    };
    for (const auto& row : cases) {
        const Result<std::uint64_t> sheets =
            booth::planned_sheets(session, Tree::parse(row.indices), Tree::parse(row.copies));
        EXPECT_EQ(sheets ? std::to_string(*sheets) : sheets.error(), row.answer) << row.indices;
    }
}

}  // namespace
