// The session record around a booth print, in process: what the claim refuses before it writes,
// the outcome when the record changed while the lock was free, and the reprint's copies.
#include <gtest/gtest.h>

#include <string>

#include "booth/booth_print.hpp"
#include "support/file_content.hpp"
#include "support/temp_folder.hpp"

namespace {

using booth::Tree;
using testing_support::read_file;
using testing_support::write_file;

// Puts session records and their artwork into a temporary data folder, calls the print functions
// on them and reads session.json back. claim_print marks one product as submitting,
// record_print_outcome follows once the result is known, and reprint_session makes a new session
// out of an old one. The session helper has to run first, or the test has to write a record
// itself, as the functions work from the file on disk. Refusals are checked by comparing the
// file's text, so a record rewritten with the same meaning but other text would fail too.
class PrintRecords : public testing::Test {
  protected:
    std::filesystem::path folder(const std::string& id) const { return data() / "booth" / id; }
    std::filesystem::path record_file(const std::string& id) const {
        return folder(id) / "session.json";
    }
    std::filesystem::path data() const { return home_.path(); }
    Tree record(const std::string& id) const { return Tree::parse(read_file(record_file(id))); }

    // A session whose products name artwork files of its own folder.
    void session(const std::string& id, Tree products, const Tree& extra = Tree::object()) {
        // "file" is a shorthand of these tests: it is replaced by an absolute filePath and does
        // not reach the record. A product with a filePath of its own keeps it, which is how a path
        // outside the session gets in, and one with neither key has no artwork.
        for (Tree& product : products) {
            if (product.contains("file")) {
                const auto artwork = folder(id) / product["file"].get<std::string>();
                // The content carries the file's name, so a copy can later be traced to its
                // source.
                write_file(artwork, "artwork of " + artwork.filename().string());
                product["filePath"] = artwork.string();
                product.erase("file");
            }
        }
        Tree saved = {{"id", id}, {"eventId", "e1"}, {"products", products}};
        saved.update(extra);
        write_file(record_file(id), saved.dump());
    }

  private:
    testing_support::TempFolder home_;
};

std::string error_of(const Result<std::filesystem::path>& claimed) {
    return claimed ? std::string("claimed") : claimed.error();
}

TEST_F(PrintRecords, RefusalsBeforeTheClaimLeaveTheRecordAsItWas) {
    write_file(data() / "event-library.json",
               R"({"events":[{"id":"e1","settings":{"printLimits":true,"eventPrintLimit":2,)"
               R"("sessionPrintLimit":2}}]})");
    // By position: 0 has no page count, 1 needs 3 sheets where 2 are allowed, 2 has no artwork, 3
    // points outside the session folder and 4 can be claimed. Position 9 in the table does not
    // exist and gets the same answer as 0.
    session("booth-a", Tree::parse(R"([{"status":"ready","file":"1.pdf"},
        {"status":"ready","pages":3,"file":"2.pdf"},{"status":"ready","pages":1},
        {"status":"ready","pages":1,"filePath":"/etc/hostname"},
        {"status":"ready","pages":1,"file":"5.pdf"}])"));
    const std::string before = read_file(record_file("booth-a"));
    const struct {
        std::uint64_t index;
        std::string answer;
    } cases[] = {
        {0, "Unknown print product"},
        {1, "Event print limit reached (0/2 sheets). Increase the limit in Printers to continue."},
        {2, "Missing artwork"},
        {3, "Artwork is outside session storage"},
        {9, "Unknown print product"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(error_of(booth::claim_print(data(), {"booth-a", row.index, "preset-1", 1})),
                  row.answer)
            << row.index;
        // Compared after each row, so a claim that wrote first and refused afterwards would be
        // caught at that row.
        EXPECT_EQ(read_file(record_file("booth-a")), before);
    }
    // Product 4 can be claimed, so the session ID is the one reason left to refuse.
    EXPECT_EQ(error_of(booth::claim_print(data(), {"../booth-a", 4, "preset-1", 1})),
              "Invalid session ID");
    EXPECT_EQ(booth::check_print_copies(0).error(), "Choose 1–20 copies");
    EXPECT_EQ(booth::check_print_copies(21).error(), "Choose 1–20 copies");

    // One page in 2 copies meets the limit of 2 exactly. This claim comes last because it changes
    // the record that the rows above compare with.
    EXPECT_EQ(error_of(booth::claim_print(data(), {"booth-a", 4, "preset-1", 2})), "claimed");
    // Read from disk again: the claim must already be saved when claim_print returns.
    const Tree claimed = record("booth-a")["products"][4];
    EXPECT_EQ(claimed["status"], "submitting");
    EXPECT_EQ(claimed["presetId"], "preset-1");
    EXPECT_EQ(claimed["copies"], 2);
}

TEST_F(PrintRecords, AnOutcomeWithoutItsProductLeavesTheRecordUnchanged) {
    // The product is gone in three ways: an empty list, no list, and an object whose key "0" must
    // not be taken for position 0.
    for (const char* changed : {R"({"id":"booth-a","products":[]})", R"({"id":"booth-a"})",
                                R"({"id":"booth-a","products":{"0":{}}})"}) {
        write_file(record_file("booth-a"), changed);
        const Result<Tree> outcome =
            booth::record_print_outcome(data(), {"booth-a", 0, "preset-1", 1}, "refused");
        // A vanished product is no error: the call succeeds and hands back a null tree.
        ASSERT_TRUE(outcome) << outcome.error();
        EXPECT_TRUE(outcome->is_null());
        EXPECT_EQ(read_file(record_file("booth-a")), changed);
    }
}

TEST_F(PrintRecords, AReprintCopiesEveryProductReadyAndKeepsANonPdfExtension) {
    // One product is submitted and the other is in review with an error, so the reprint has state
    // to shed.
    session("booth-a", Tree::parse(R"([{"status":"submitted","pages":1,"copies":2,"presetId":"p",
                "file":"strip.pdf"},{"status":"review","error":"refused","pages":1,
                "presetId":"p","file":"magnets.png"}])"));
    const std::string source = read_file(record_file("booth-a"));
    const Result<Tree> reprint = booth::reprint_session(data(), "booth-a");
    ASSERT_TRUE(reprint) << reprint.error();
    const std::string id = (*reprint)["id"];
    // For a first reprint the root and the direct source are the same session; they part further
    // down.
    EXPECT_EQ((*reprint)["rootSessionId"], "booth-a");
    EXPECT_EQ((*reprint)["reprintOf"], "booth-a");
    EXPECT_EQ(record(id), *reprint);
    const Tree& products = (*reprint)["products"];
    // Artwork is copied into the new session's folder and named by position from 1, with its
    // extension kept: magnets.png becomes 2.png.
    EXPECT_EQ(products[0]["filePath"], (folder(id) / "1.pdf").string());
    EXPECT_EQ(products[1]["filePath"], (folder(id) / "2.png").string());
    EXPECT_EQ(read_file(folder(id) / "2.png"), "artwork of magnets.png");
    for (const Tree& product : products) {
        EXPECT_EQ(product["status"], "ready");
        EXPECT_FALSE(product.contains("error"));
        EXPECT_FALSE(product.contains("presetId"));
    }
    // The number of copies is carried over, although status, error and presetId are not.
    EXPECT_EQ(products[0]["copies"], 2);
    EXPECT_EQ(read_file(record_file("booth-a")), source);

    // A reprint of a reprint keeps the first session as its root, so all of them draw on one
    // session budget, while reprintOf names the direct source.
    const Result<Tree> again = booth::reprint_session(data(), id);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ((*again)["rootSessionId"], "booth-a");
    EXPECT_EQ((*again)["reprintOf"], id);
}

TEST_F(PrintRecords, AReprintRefusesArtworkItCannotVouchFor) {
    // No products, a path outside the session folder and a product without a path are three
    // separate refusals.
    session("booth-empty", Tree::array());
    session("booth-outside", Tree::parse(R"([{"status":"ready","filePath":"/etc/hostname"}])"));
    session("booth-unnamed", Tree::parse(R"([{"status":"ready"}])"));
    EXPECT_EQ(booth::reprint_session(data(), "booth-empty").error(),
              "This session has no printable artwork");
    EXPECT_EQ(booth::reprint_session(data(), "booth-outside").error(),
              "Artwork is outside session storage");
    EXPECT_EQ(booth::reprint_session(data(), "booth-unnamed").error(), "Missing artwork");
}

}  // namespace
