/*
 * Tables identifiers against the three path builders for drafts, draft origins and receipts. Each
 * result, path or error, is flattened to one string by answer() and compared with what expected()
 * puts together from the row. Receipts share the identifier check but not the demand for a draft
 * prefix.
 */
#include "calibration/folders.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::filesystem::path data_dir = "/data";
const std::string invalid = "Invalid preset identifier.";
const std::string not_a_draft = "Choose a calibration draft.";
const std::string formed = "";

std::string answer(const Result<std::filesystem::path>& path) {
    return path ? path->string() : path.error();
}

// With no error, "calibration-drafts" and "caldraft-1" give
// "/data/calibration-drafts/caldraft-1.json".
std::string expected(const std::string& error, const std::string& folder, const std::string& id) {
    return error.empty() ? "/data/" + folder + "/" + id + ".json" : error;
}

TEST(CalibrationPaths, CheckTheIdentifierBeforeFormingAPath) {
    struct Case {
        const char* name;
        // Held as std::string so that the NUL row can pass its length of 12; built from the bare
        // literal it would end at "caldraft-a" and be valid.
        std::string id;
        std::string draft_error;  // draft and origin paths share their checks
        std::string receipt_error;
    };
    // The prefix has 9 bytes, so 91 more reach 100, the longest identifier accepted; one further
    // byte is refused.
    const std::string longest_draft = "caldraft-" + std::string(91, 'a');
    // clang-format off
    const std::vector<Case> cases = {
        {"draft", "caldraft-1", formed, formed},
        {"prefix alone", "caldraft-", formed, formed},
        {"underscore", "caldraft-a_b", formed, formed},
        {"100 bytes", longest_draft, formed, formed},
        {"101 bytes", longest_draft + "a", invalid, invalid},
        {"job identifier", "job-18f-2a-0", not_a_draft, formed},
        {"prefix without hyphen", "caldraft", not_a_draft, formed},
        {"prefix in capitals", "CALDRAFT-1", not_a_draft, formed},
        {"empty", "", invalid, invalid},
        {"dot", "job.1", invalid, invalid},
        {"backslash", "job\\1", invalid, invalid},
        {"climbing draft", "caldraft-../../x", invalid, invalid},
        {"separator", "caldraft-/x", invalid, invalid},
        {"space", "caldraft- x", invalid, invalid},
        {"non-ASCII", "caldraft-\xC3\xA9", invalid, invalid},
        {"NUL byte", std::string("caldraft-a\0b", 12), invalid, invalid},
        {"both rules broken", "a/b", invalid, invalid},
    };
    // clang-format on
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The row "a/b" breaks both rules and expects the identifier error, which fixes the order
        // of the two checks.
        EXPECT_EQ(answer(calibration::draft_path(data_dir, row.id)),
                  expected(row.draft_error, "calibration-drafts", row.id));
        EXPECT_EQ(answer(calibration::origin_path(data_dir, row.id)),
                  expected(row.draft_error, "calibration-draft-origins", row.id));
        EXPECT_EQ(answer(calibration::receipt_path(data_dir, row.id)),
                  expected(row.receipt_error, "calibration-receipts", row.id));
    }
}

}  // namespace
