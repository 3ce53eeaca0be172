/*
 * Resolves identifiers to stored presets and checks where each record comes from. An identifier
 * that starts with "caldraft-" is read from its file in the drafts folder, while others are looked
 * up in the saved state passed in. The tests plant files in a temporary folder, call source_record
 * and turn the result into one string, so that records and refusals can share a table.
 */
#include "calibration/source_record.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assistant/preset_signature.hpp"
#include "calibration/digest.hpp"
#include "fixtures.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using calibration_fixtures::office_draft;
using testing_support::TempFolder;
using testing_support::write_file;

const std::string unavailable = "The calibration draft is no longer available. Start again.";
const std::string unreadable = "Could not read the calibration draft.";
// For a readable record whose own identifier is not the one asked for, even if they differ only in
// letter case.
const std::string foreign = "Invalid calibration draft.";
const std::string invalid_id = "Invalid preset identifier.";
const std::string no_preset = "That preset no longer exists. Choose or create a preset.";

// Gives the whole record as JSON, or the error text. Comparing the strings thus covers every
// serialised field and the exact wording at once.
std::string answer(const Result<state::StoredPreset>& record) {
    return record ? json::to_compact(*record) : record.error();
}

// As the draft writer stores it: the compact form of the stored preset.
void write_draft(const fs::path& data_dir, const std::string& file_id,
                 const state::StoredPreset& draft) {
    write_file(data_dir / "calibration-drafts" / (file_id + ".json"), json::to_compact(draft));
}

state::StoredPreset saved_preset(std::string id) {
    state::StoredPreset saved = office_draft(std::move(id));
    saved.preset.name = "Office";
    return saved;
}

TEST(SourceRecord, ReadsADraftWhoseSignatureIsTheDigestOfItsFile) {
    TempFolder temp;
    const state::StoredPreset draft = office_draft("caldraft-1");
    write_draft(temp.path(), "caldraft-1", draft);
    // With no saved presets at all, the record can only have come from the draft file.
    state::SavedState empty;
    auto record = calibration::source_record(temp.path(), empty, "caldraft-1");
    EXPECT_EQ(answer(record), json::to_compact(draft));
    // The signature is computed from the record and the digest from the bytes of the file. They
    // agree only while the file holds exactly the compact form, so even an added space or line
    // break in the writer would break this.
    auto file_digest = calibration::digest(temp / "calibration-drafts" / "caldraft-1.json");
    ASSERT_TRUE(record.ok() && file_digest.ok());
    EXPECT_EQ(assistant::preset_signature(*record), *file_digest);
}

TEST(SourceRecord, TakesOtherIdentifiersFromTheSavedState) {
    TempFolder temp;
    write_draft(temp.path(), "caldraft-1", office_draft("caldraft-1"));
    state::SavedState saved;
    // Two of these look like drafts. "CALDRAFT-1" must be found here because its prefix does not
    // match, and "caldraft-2" must not be found although it is present, because it has no draft
    // file.
    saved.presets = {saved_preset("preset-1"), saved_preset("CALDRAFT-1"),
                     saved_preset("caldraft-2")};

    struct Case {
        std::string id;
        std::string expected;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"preset-1", json::to_compact(saved_preset("preset-1"))},
        {"CALDRAFT-1", json::to_compact(saved_preset("CALDRAFT-1"))},
        // the prefix is case-sensitive
        {"preset-2", no_preset},
        {"Caldraft-1", no_preset},
        {"preset 1", invalid_id},
        {"", invalid_id},
        {"caldraft-2", unavailable},
        // a draft identifier never falls back to the saved state
    };
    // clang-format on
    for (const Case& row : cases) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(answer(calibration::source_record(temp.path(), saved, row.id)), row.expected);
    }
}

TEST(SourceRecord, AnswersTheDraftTextsOfMissingDamagedAndForeignFiles) {
    state::StoredPreset climbing_snapshot = office_draft("caldraft-1");
    // The snapshot identifier later becomes part of a path, so one that climbs out of its folder
    // makes an otherwise good draft invalid.
    climbing_snapshot.snapshot_id = "../../state";
    state::StoredPreset without_snapshot = office_draft("caldraft-1");
    // A draft without any snapshot is allowed and comes back unchanged.
    without_snapshot.snapshot_id.reset();

    struct Case {
        const char* name;
        std::string content;  // empty: no file; "/": a folder in its place
        std::string expected;
    };
    // The texts separate three stages: no regular file to read, content that does not parse as a
    // stored preset, and a record that parses but breaks a rule about its identifiers.
    const std::vector<Case> cases = {
        {"draft", json::to_compact(office_draft("caldraft-1")),
         json::to_compact(office_draft("caldraft-1"))},
        {"draft without a snapshot", json::to_compact(without_snapshot),
         json::to_compact(without_snapshot)},
        {"no file", "", unavailable},
        {"folder in its place", "/", unavailable},
        {"not JSON", "{\"preset\":", unreadable},
        {"not a stored preset", R"({"preset":1,"snapshotId":null})", unreadable},
        {"repeated key", R"({"snapshotId":null,"snapshotId":null})", unreadable},
        {"another draft's record", json::to_compact(office_draft("caldraft-2")), foreign},
        {"identifier in other letter case", json::to_compact(office_draft("CALDRAFT-1")), foreign},
        {"snapshot outside the snapshots folder", json::to_compact(climbing_snapshot), invalid_id},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A new folder for each row, so the file or folder of one row cannot answer for the next.
        TempFolder temp;
        const fs::path file = temp / "calibration-drafts" / "caldraft-1.json";
        if (row.content == "/")
            fs::create_directories(file);
        else if (!row.content.empty())
            write_file(file, row.content);
        state::SavedState empty;
        EXPECT_EQ(answer(calibration::source_record(temp.path(), empty, "caldraft-1")),
                  row.expected);
    }
}

TEST(SourceRecord, NeverReadsOutsideTheDraftsFolder) {
    TempFolder temp;
    const fs::path data_dir = temp / "data";
    // Records planted where the climbing identifiers would lead if they became path components.
    fs::create_directories(data_dir / "calibration-drafts" / "caldraft-..");
    // These folders exist so that the climbing paths would really resolve. Without them, opening
    // the file could fail for lack of a folder and hide a missing identifier check.
    fs::create_directories(data_dir / "calibration-drafts" / "caldraft-");
    // Target of the first identifier: "caldraft-.." is an ordinary folder name, and the ".." after
    // it leads back to the drafts folder, where x.json lies. The record carries the matching
    // identifier, so reading it would succeed and fail the test.
    write_file(data_dir / "calibration-drafts" / "x.json",
               json::to_compact(office_draft("caldraft-../../x")));
    // Target of the second identifier: from "caldraft-" two steps up lead to the data folder
    // itself.
    write_file(data_dir / "x.json", json::to_compact(office_draft("caldraft-/../../x")));
    for (const std::string id : {"caldraft-../../x", "caldraft-/../../x"}) {
        SCOPED_TRACE(id);
        state::SavedState empty;
        EXPECT_EQ(answer(calibration::source_record(data_dir, empty, id)), invalid_id);
    }
}

}  // namespace
