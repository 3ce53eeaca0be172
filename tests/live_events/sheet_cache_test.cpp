// The catalog cache and the spool copy on disk: fixtures of refused reads with their texts, each
// leaving every file as it was, and stores that check the bytes before anything is written.
#include "live_events/sheet_cache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "live_events/journal.hpp"
#include "platform/crypto_sha256.hpp"
#include "support/folder_files.hpp"
#include "support/folder_snapshot.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using live_events::Sheet;
using testing_support::read_file;
using testing_support::TempFolder;
using testing_support::write_file;

// These are 16 bytes, 9 in the first line and 7 in the second, which is the "bytes":16 expected in
// the manifests below.
const std::string pdf_bytes = "%PDF-1.4\n%sheet\n";
// The 8-byte PNG signature is followed by four bytes that are no picture data. A store accepts
// this, so the type check goes by the start of the file and does not decode it.
const std::string png_bytes = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";

// The digest and length are taken from the given bytes, so a store of those same bytes agrees with
// the record and a store of others does not.
Sheet verified_sheet(const std::string& id, const std::string& bytes) {
    return Sheet{id, "sheet.pdf", platform::sha256_hex(bytes), bytes.size(), 1, "t", false};
}

// There is no digest and the length is 0, so nothing recorded can be compared with a download. The
// extension of the file name decides which type the bytes must have.
Sheet managed_sheet(const std::string& id, const std::string& file_name) {
    return Sheet{id, file_name, "", 0, 2, "t", true};
}

class CatalogCache : public ::testing::Test {
  public:
    fs::path catalog() const { return account.path() / "catalog"; }
    std::string item_key(const std::string& sheet_id = "9") const {
        return live_events::key("ev", sheet_id);
    }
    fs::path manifest() const { return catalog() / (item_key() + ".json"); }
    fs::path file() const { return catalog() / (item_key() + ".pdf"); }

    // A fatal assertion here leaves just this helper and not the test that called it.
    void store_pdf() {
        auto stored = live_events::store_catalog_cache(account.path(), "ev",
                                                       verified_sheet("9", pdf_bytes), pdf_bytes);
        ASSERT_TRUE(stored) << stored.error();
    }

    TempFolder account;
};

TEST_F(CatalogCache, AStoredSheetReadsBackWithItsFile) {
    auto stored = live_events::store_catalog_cache(account.path(), "ev",
                                                   verified_sheet("9", pdf_bytes), pdf_bytes);
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_EQ(stored->file, file());
    EXPECT_EQ(read_file(file()), pdf_bytes);
    // The digest appears twice, once inside the sheet as recorded and once at the top level for
    // the stored file. For a verified sheet the two are equal.
    EXPECT_EQ(read_file(manifest()), R"({"sheet":{"id":"9","fileName":"sheet.pdf","sha256":")" +
                                         platform::sha256_hex(pdf_bytes) +
                                         R"(","bytes":16,"copies":1,"createdAt":"t",)" +
                                         R"("serverManaged":false},"sha256":")" +
                                         platform::sha256_hex(pdf_bytes) + R"("})");
    auto read = live_events::read_catalog_cache(account.path(), "ev", "9");
    ASSERT_TRUE(read) << read.error();
    // The result has two layers: the outer one tells whether the read succeeded, the inner one
    // whether anything is cached.
    ASSERT_TRUE(*read);
    EXPECT_EQ((*read)->file, file());
    EXPECT_EQ((*read)->sheet.sha256, platform::sha256_hex(pdf_bytes));

    auto managed = live_events::store_catalog_cache(account.path(), "ev",
                                                    managed_sheet("8", "b.png"), png_bytes);
    ASSERT_TRUE(managed) << managed.error();
    // The cached file takes its extension from the sheet's file name, so "b.png" ends in .png,
    // under a key of its own beside sheet 9.
    EXPECT_EQ(managed->file, catalog() / (item_key("8") + ".png"));
    auto managed_read = live_events::read_catalog_cache(account.path(), "ev", "8");
    ASSERT_TRUE(managed_read && *managed_read);
    EXPECT_TRUE((*managed_read)->sheet.server_managed);
}

TEST_F(CatalogCache, NoManifestIsNothingCachedAndCreatesNothing) {
    auto read = live_events::read_catalog_cache(account.path(), "ev", "9");
    ASSERT_TRUE(read) << read.error();
    EXPECT_FALSE(*read);
    // Looking for a sheet must not create the catalog folder as a side effect.
    EXPECT_FALSE(fs::exists(catalog()));
    // A file without its manifest, as a store cut short leaves it, is nothing cached too.
    write_file(file(), pdf_bytes);
    read = live_events::read_catalog_cache(account.path(), "ev", "9");
    ASSERT_TRUE(read && !*read);
}

// Each fixture spoils a stored sheet; the read answers the text and leaves every file.
TEST_F(CatalogCache, ARefusedReadAnswersItsTextAndChangesNothing) {
    // The expected text tells which check refused the read, so the rows also pin the order of the
    // checks where a fixture breaks more than one rule.
    struct Fixture {
        std::string name;
        std::function<void(const CatalogCache&)> spoil;
        std::string text;
    };
    auto manifest_text = [](const std::string& text) {
        // The text is captured by value because the returned function runs long after the argument
        // is gone.
        return [text](const CatalogCache& t) { write_file(t.manifest(), text); };
    };
    // Copies, creation time and the server-managed flag are left out on purpose of the test data:
    // the identity row below, built from this text, gets past parsing, so these fields may be
    // absent.
    const std::string good_manifest = R"({"sheet":{"id":"9","fileName":"sheet.pdf","sha256":")" +
                                      platform::sha256_hex(pdf_bytes) +
                                      R"(","bytes":16},"sha256":")" +
                                      platform::sha256_hex(pdf_bytes) + R"("})";
    // The first row pads valid JSON with spaces to one byte over 64 KiB, so size is its sole
    // fault. The changed file keeps its 16 bytes and differs in one letter, which the digest alone
    // reveals. The large file has 41943040 + 1 bytes and is refused for its size, before its
    // digest would be reported as changed.
    const std::vector<Fixture> fixtures{
        {"a manifest of 65,537 bytes",
         manifest_text(good_manifest + std::string(65537 - good_manifest.size(), ' ')),
         "Invalid sheet cache manifest."},
        {"a manifest that is not JSON", manifest_text("{\"sheet\":"),
         "Local sheet cache is damaged."},
        {"a manifest without its digest",
         manifest_text(R"({"sheet":{"id":"9","fileName":"sheet.pdf","sha256":"","bytes":0}})"),
         "Local sheet cache is damaged."},
        {"a manifest whose sheet is not ready",
         manifest_text(
             R"({"sheet":{"id":"9","fileName":"sheet.jpg","sha256":"","bytes":0,"serverManaged":true},"sha256":""})"),
         "Invalid ready sheet metadata."},
        {"another sheet's identity, its file gone",
         [&](const CatalogCache& t) {
             std::string other = good_manifest;
             // The first quoted 9 is the sheet's id, so the manifest now names sheet 90 while
             // sheet 9 is asked for. With the file removed as well, the identity text shows that
             // this check comes before the search for the file.
             other.replace(other.find("\"9\""), 3, "\"90\"");
             write_file(t.manifest(), other);
             fs::remove(t.file());
         },
         "Cached sheet identity does not match."},
        {"the file changed by one byte",
         [](const CatalogCache& t) { write_file(t.file(), "%PDF-1.4\n%sheeT\n"); },
         "Cached sheet changed. Not printed."},
        {"the file missing", [](const CatalogCache& t) { fs::remove(t.file()); },
         "Cached sheet is missing."},
        {"a link to a good copy",
         [](const CatalogCache& t) {
             // The target holds the right bytes, so the refusal is for the link itself and not for
             // the content. The rename also frees the path that the link needs.
             fs::rename(t.file(), t.account.path() / "copy.pdf");
             fs::create_symlink(t.account.path() / "copy.pdf", t.file());
         },
         "Invalid local sheet cache."},
        {"a folder",
         [](const CatalogCache& t) {
             fs::remove(t.file());
             fs::create_directory(t.file());
         },
         "Invalid local sheet cache."},
        {"a FIFO",
         [](const CatalogCache& t) {
             fs::remove(t.file());
             // Opening a FIFO for reading normally blocks until a writer appears, and none does
             // here. The read has to refuse it without waiting, or the test would hang.
             ASSERT_EQ(::mkfifo(t.file().c_str(), 0600), 0);
         },
         "Invalid local sheet cache."},
        {"a file over 40 MiB", [](const CatalogCache& t) { fs::resize_file(t.file(), 41943041); },
         "Invalid local sheet cache."},
        {"a folder in place of the manifest",
         [](const CatalogCache& t) {
             fs::remove(t.manifest());
             fs::create_directory(t.manifest());
         },
         "Could not read the local sheet cache."},
        {"a FIFO in place of the manifest",
         [](const CatalogCache& t) {
             fs::remove(t.manifest());
             ASSERT_EQ(::mkfifo(t.manifest().c_str(), 0600), 0);
         },
         "Could not read the local sheet cache."},
    };
    for (const Fixture& fixture : fixtures) {
        // Some fixtures leave a folder, a FIFO or a moved copy behind, so both places are cleared
        // before a good sheet is stored again for the next row.
        fs::remove_all(account.path() / "catalog");
        fs::remove_all(account.path() / "copy.pdf");
        store_pdf();
        fixture.spoil(*this);
        // The snapshot is taken after the spoiling, so a difference afterwards can come from the
        // read alone.
        const auto before = testing_support::folder_snapshot(account.path());
        auto read = live_events::read_catalog_cache(account.path(), "ev", "9");
        ASSERT_FALSE(read) << fixture.name;
        EXPECT_EQ(read.error(), fixture.text) << fixture.name;
        EXPECT_EQ(testing_support::folder_snapshot(account.path()), before) << fixture.name;
    }
}

TEST_F(CatalogCache, AStoreChecksTheBytesBeforeWritingAnything) {
    struct Row {
        std::string name;
        Sheet sheet;
        std::string bytes;
        std::string text;
    };
    // The lower-case "b.pdf" is accepted below while "b.PDF" is not ready, so the extension is
    // matched by case. In the large row the prefix adds 5 bytes to 41943036, which makes 41943041,
    // one over the limit.
    const std::vector<Row> rows{
        {"a server-managed PNG that is a PDF", managed_sheet("9", "b.png"), pdf_bytes,
         "Invalid downloaded PDF/PNG."},
        {"a server-managed PDF that is a PNG", managed_sheet("9", "b.pdf"), png_bytes,
         "Invalid downloaded PDF/PNG."},
        {"one byte shorter than recorded", verified_sheet("9", pdf_bytes), pdf_bytes.substr(1),
         "Sheet checksum or length mismatch."},
        {"another digest", verified_sheet("9", pdf_bytes), "%PDF-1.4\n%sheeT\n",
         "Sheet checksum or length mismatch."},
        {"over 40 MiB", managed_sheet("9", "b.pdf"), "%PDF-" + std::string(41943036, 'x'),
         "Sheet checksum or length mismatch."},
        {"a sheet that is not ready", managed_sheet("9", "b.PDF"), pdf_bytes,
         "Invalid ready sheet metadata."},
    };
    for (const Row& row : rows) {
        auto stored = live_events::store_catalog_cache(account.path(), "ev", row.sheet, row.bytes);
        ASSERT_FALSE(stored) << row.name;
        EXPECT_EQ(stored.error(), row.text) << row.name;
        // No refused row creates the catalog folder, so the rows can share one account folder
        // without affecting each other.
        EXPECT_FALSE(fs::exists(catalog())) << row.name;
    }
    // Here 5 + 41943035 gives 41943040 bytes, exactly 40 MiB, which is still allowed.
    auto largest = live_events::store_catalog_cache(
        account.path(), "ev", managed_sheet("9", "b.pdf"), "%PDF-" + std::string(41943035, 'x'));
    EXPECT_TRUE(largest) << largest.error();
}

// A watch folder whose journal knows sheet 1 with its digest and sheet 2 without one, both
// spooled.
struct SpoolFolder {
    SpoolFolder() {
        live_events::Journal journal;
        add(journal, "1", platform::sha256_hex(pdf_bytes));
        add(journal, "2", std::nullopt);
        // A constructor cannot use the fatal assertions, since those return from the function, so
        // this is an expectation.
        EXPECT_TRUE(journal.save(folder.path()));
        fs::create_directories(folder.path() / "event-spool");
        write_file(spool("1"), pdf_bytes);
        // The second sheet's file is as good as the first one's. Its missing digest is then the
        // one reason for a refusal, and its bytes can serve as a link target with the right
        // content.
        write_file(spool("2"), pdf_bytes);
    }

    static void add(live_events::Journal& journal, const std::string& id,
                    std::optional<std::string> digest) {
        live_events::Item item;
        item.key = live_events::key("ev", id);
        item.event_id = "ev";
        item.sheet = managed_sheet(id, "sheet-" + id + ".pdf");
        item.status = "submitted";
        // The sheet itself carries an empty digest, so this field is the one place where the
        // journal records what was downloaded.
        item.download_sha256 = std::move(digest);
        journal.items.push_back(std::move(item));
    }
    fs::path spool(const std::string& id) const {
        // The name is built from the same key that add() puts into the journal; if the two
        // differed, the item would be found but its file would not.
        return folder.path() / "event-spool" / (live_events::key("ev", id) + ".pdf");
    }

    TempFolder folder;
};

TEST(SpoolCopy, AVerifiedCopyAnswersItsPath) {
    const SpoolFolder spooled;
    const auto& folder = spooled.folder;
    auto source = live_events::local_thumbnail_source(folder.path(), live_events::key("ev", "1"));
    ASSERT_TRUE(source) << source.error();
    EXPECT_EQ(*source, spooled.spool("1"));
}

TEST(SpoolCopy, ARefusedCopyAnswersItsTextAndChangesNothing) {
    struct Fixture {
        std::string name;
        std::string item_key;
        std::function<void(const SpoolFolder&)> spoil;
        std::string text;
    };
    const std::string one = live_events::key("ev", "1");
    // The apostrophe is the typographic one, and the comparison is exact, so a plain one would
    // fail.
    const std::string not_here = "This sheet is not in this account\u2019s local history.";
    auto nothing = [](const SpoolFolder&) {};
    // The last rows keep the spooled files intact and vary the key or the journal. A string such
    // as "../x" gets the same answer as a key that is merely unknown. The damaged journal must
    // also survive as it is, which the snapshot confirms.
    const std::vector<Fixture> fixtures{
        {"missing", one, [](const SpoolFolder& t) { fs::remove(t.spool("1")); },
         "This sheet is not downloaded on this Mac."},
        {"a folder", one,
         [](const SpoolFolder& t) {
             fs::remove(t.spool("1"));
             fs::create_directory(t.spool("1"));
         },
         "The local sheet is unavailable."},
        {"a symbolic link", one,
         [](const SpoolFolder& t) {
             fs::remove(t.spool("1"));
             // Sheet 2 has the same bytes as sheet 1, so the link leads to content with the right
             // digest and is still refused.
             fs::create_symlink(t.spool("2"), t.spool("1"));
         },
         "The local sheet is unavailable."},
        {"a FIFO", one,
         [](const SpoolFolder& t) {
             fs::remove(t.spool("1"));
             ASSERT_EQ(::mkfifo(t.spool("1").c_str(), 0600), 0);
         },
         "The local sheet is unavailable."},
        {"one byte changed", one,
         [](const SpoolFolder& t) { write_file(t.spool("1"), "%PDF-1.4\n%sheeT\n"); },
         "The local sheet changed. Preview is unavailable."},
        {"no recorded digest", live_events::key("ev", "2"), nothing,
         "The local sheet changed. Preview is unavailable."},
        {"an unknown key", live_events::key("ev", "3"), nothing, not_here},
        {"a path instead of a key", "../x", nothing, not_here},
        {"another account's key", live_events::key("other", "1"), nothing, not_here},
        {"a damaged journal", one,
         [](const SpoolFolder& t) { write_file(t.folder.path() / "live-events.json", "{"); },
         "Event queue is damaged; preserved for review."},
    };
    for (const Fixture& fixture : fixtures) {
        // Each row gets its own folder and journal, so no clearing is needed between them.
        SpoolFolder fresh;
        fixture.spoil(fresh);
        const auto before = testing_support::folder_snapshot(fresh.folder.path());
        auto source = live_events::local_thumbnail_source(fresh.folder.path(), fixture.item_key);
        ASSERT_FALSE(source) << fixture.name;
        EXPECT_EQ(source.error(), fixture.text) << fixture.name;
        EXPECT_EQ(testing_support::folder_snapshot(fresh.folder.path()), before) << fixture.name;
    }
}

}  // namespace
