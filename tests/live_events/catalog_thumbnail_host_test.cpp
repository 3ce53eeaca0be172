// live_events_catalog_thumbnail through the test host, in a network namespace of the test's own
// whose file host (support/file_host_rig.hpp) serves the sheets: an uncached sheet is read twice
// from the service and downloaded once into the catalog cache, a cached or spooled one costs no
// request, every refusal stores nothing, and callers at once share one download per sheet.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "live_events/journal.hpp"
#include "platform/crypto_sha256.hpp"
#include "support/account_rig.hpp"
#include "support/file_content.hpp"
#include "support/file_host_rig.hpp"
#include "support/folder_snapshot.hpp"
#include "support/signed_in_host.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::AccountRig;
using testing_support::FileHostRig;
using testing_support::read_file;
using testing_support::write_file;

// A 40 x 40 red picture of 300 dpi, as the file host serves it.
const std::string small_png(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x28\x00\x00\x00"
    "\x28\x08\x02\x00\x00\x00\x03\x9c\x2f\x3a\x00\x00\x00\x09\x70\x48\x59\x73\x00\x00\x2e\x23\x00"
    "\x00\x2e\x23\x01\x78\xa5\x3f\x76\x00\x00\x00\x2d\x49\x44\x41\x54\x78\x9c\xed\xcd\x31\x09\x00"
    "\x00\x0c\x03\xb0\xfa\x37\xbd\xc9\x28\x94\x40\xfe\xe4\x92\x8a\xce\x2a\x16\x8b\xc5\x62\xb1\x58"
    "\x2c\x16\x8b\xc5\x62\xb1\x58\x2c\x1e\x8d\x1f\xaa\xf5\x3a\x1b\xd6\xd6\x8d\x62\x00\x00\x00\x00"
    "\x49\x45\x4e\x44\xae\x42\x60\x82",
    123);

// Members are appended directly after contentType, so they must bring their own leading comma; an
// empty string adds nothing. The id is written without quotes and thus has to be a valid JSON
// number.
std::string print(const std::string& id, const std::string& members, int amount = 1) {
    return R"({"id":)" + id + R"(,"name":"p","amount":)" + std::to_string(amount) +
           R"(,"createdAt":"2026-01-02T03:04:05Z","contentType":"image/png")" + members + "}";
}

std::string print_with_file(const std::string& id, const std::string& address) {
    return print(id, R"(,"fileUrl":")" + address + R"(")");
}

// One file host serves the whole suite, while every test gets a fresh account rig and a fresh host
// process state. Tests compare three things: the answer, the requests logged by both servers and
// the files under the account folder.
class CatalogThumbnail : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Without root the pointer stays null, and SetUp turns that into a skip for each test
        // instead of a failure.
        if (geteuid() == 0)
            files_ = new FileHostRig();
    }
    static void TearDownTestSuite() {
        delete files_;
        files_ = nullptr;
    }

    void SetUp() override {
        if (files_ == nullptr)
            GTEST_SKIP() << "a network namespace needs root";
        // Reports a file host that could not be set up before any test relies on it.
        ASSERT_EQ(files_->failure(), "");
        // The file host outlives the single test, so requests of the previous one would otherwise
        // be counted in this one.
        files_->clear_log();
        rig = std::make_unique<AccountRig>();
        // The host trusts one file of roots for every cloud client: the account's and the file
        // host's.
        std::ofstream(rig->server().ca_file(), std::ios::app) << read_file(files_->ca_file());
        // Both the extended file of roots and the sign-in are in place before the host starts.
        testing_support::keep_signed_in(*rig);
        host = rig->start_host();
    }

    fs::path account() const { return rig->data() / "server-events" / "account-7"; }
    // A cached sheet consists of two files here with the same stem: the picture and a JSON
    // manifest.
    fs::path catalog() const { return account() / "catalog"; }
    static std::string detail_path(const std::string& id) {
        return "/api/v1/events/ev-1/prints/" + id;
    }
    // Counts since the last clear_log of the account server, so a test that checks two calls must
    // clear the log between them.
    std::size_t detail_reads(const std::string& id) const {
        return rig->server().requests_to(detail_path(id)).size();
    }

    nlohmann::json thumbnail(const std::string& sheet_id) {
        return host->call("live_events_catalog_thumbnail",
                          {{"eventId", "ev-1"}, {"sheetId", sheet_id}});
    }

    static FileHostRig* files_;
    std::unique_ptr<AccountRig> rig;
    // Declared after rig so that it is destroyed first, while the rig that started it still
    // exists.
    std::unique_ptr<testing_support::AccountHost> host;
};

FileHostRig* CatalogThumbnail::files_ = nullptr;

TEST_F(CatalogThumbnail, AnUncachedSheetIsDownloadedOnceAndThenAnsweredFromTheCache) {
    // A default reply answers as often as it is asked, which suits the two reads of the same
    // detail; reply queues a single answer.
    rig->server().default_reply(
        detail_path("9"), {200, print_with_file("9", "https://files.example.test/sheet.png")});
    const nlohmann::json first = thumbnail("9");
    ASSERT_TRUE(first.contains("ok")) << first.dump();
    EXPECT_EQ(first["ok"]["document"]["format"], "PNG");
    // The detail is read twice before the download, so that a change between the reads can be
    // noticed.
    EXPECT_EQ(detail_reads("9"), 2u);
    ASSERT_EQ(files_->requests().size(), 1u);
    EXPECT_EQ(files_->requests()[0].at("path"), "/sheet.png");

    // The key is made from the event id and the sheet id and gives both cache files their stem.
    const std::string item_key = live_events::key("ev-1", "9");
    const std::string bytes = read_file(catalog() / (item_key + ".png"));
    EXPECT_TRUE(bytes.starts_with("\x89PNG"));
    // The outer sha256 is the digest of the stored picture. The sheet's own sha256 stays empty and
    // its bytes stay 0, just as the service data left them.
    EXPECT_EQ(nlohmann::json::parse(read_file(catalog() / (item_key + ".json"))),
              nlohmann::json::parse(
                  R"({"sheet":{"id":"9","fileName":"sheet-9.png","sha256":"","bytes":0,"copies":1,)"
                  R"("createdAt":"2026-01-02T03:04:05Z","serverManaged":true},"sha256":")" +
                  platform::sha256_hex(bytes) + R"("})"));

    // From here on the logs hold only what the second call causes, which has to be nothing.
    rig->server().clear_log();
    files_->clear_log();
    const nlohmann::json second = thumbnail("9");
    EXPECT_EQ(second, first);
    EXPECT_TRUE(rig->server().requests_to("/api/v1/events").empty());
    EXPECT_EQ(detail_reads("9"), 0u);
    EXPECT_TRUE(files_->requests().empty());
}

// Builds by hand what a dry run leaves behind: a journal whose item names the sheet and the digest
// of its download, and the picture in event-spool under the item's key. No detail reply is set up,
// so the answer has to come from these files.
TEST_F(CatalogThumbnail, ASheetSpooledByADryRunIsCachedWithoutADownload) {
    const std::string png = small_png;
    const std::string item_key = live_events::key("ev-1", "9");
    const fs::path dry_run = account() / "dry-run";
    live_events::Journal journal;
    live_events::Item item;
    item.key = item_key;
    item.event_id = "ev-1";
    item.sheet = {"9", "sheet-9.png", "", 0, 1, "t", true};
    item.status = "simulated";
    // Digest of the very bytes written to the spool below, so journal and file agree.
    item.download_sha256 = platform::sha256_hex(png);
    journal.items.push_back(item);
    // Creates dry-run along with event-spool, so both the journal and the picture have a folder to
    // go to.
    fs::create_directories(dry_run / "event-spool");
    ASSERT_TRUE(journal.save(dry_run));
    write_file(dry_run / "event-spool" / (item_key + ".png"), png);

    const nlohmann::json answer = thumbnail("9");
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    EXPECT_EQ(read_file(catalog() / (item_key + ".png")), png);
    EXPECT_TRUE(fs::is_regular_file(catalog() / (item_key + ".json")));
    EXPECT_TRUE(rig->server().requests_to("/api/v1/events").empty());
    EXPECT_EQ(detail_reads("9"), 0u);
    EXPECT_TRUE(files_->requests().empty());
    // The spooled file must still be there afterwards: the cache takes a copy and does not move
    // it.
    EXPECT_EQ(read_file(dry_run / "event-spool" / (item_key + ".png")), png);
}

TEST_F(CatalogThumbnail, ARefusedSourceStoresNothing) {
    struct Row {
        std::string name;
        std::string sheet_id;
        std::vector<std::string> details;  // the two reads, in order
        std::string text;
    };
    const std::string png = "https://files.example.test/sheet.png";
    // Each row gives the two detail replies in order. In the first row the copies go from 1 to 2.
    // In the second, a missing fileUrl and a null one count the same. The row for 0012 asks with
    // leading zeros and is answered with id 12, which does not match as text. In the redirect row
    // the link itself is valid, but the 302 is refused instead of followed.
    const std::vector<Row> rows{
        {"copies changed between the two reads",
         "9",
         {print_with_file("9", png),
          print("9", R"(,"fileUrl":"https://files.example.test/sheet.png")", 2)},
         "Sheet changed before download. Stop and review it."},
        {"no fileUrl",
         "9",
         {print("9", ""), print("9", R"(,"fileUrl":null)")},
         "Sheet file is not available yet."},
        {"bytes that are not the named type",
         "9",
         {print_with_file("9", "https://files.example.test/sheet.pdf"),
          print_with_file("9", "https://files.example.test/sheet.pdf")},
         "Downloaded content is not the expected PDF/PNG."},
        {"the 0012 identity",
         "0012",
         {print_with_file("12", png), print_with_file("12", png)},
         "Downloaded sheet identity does not match."},
        {"a 302",
         "9",
         {print_with_file("9", "https://files.example.test/redirect/" + png),
          print_with_file("9", "https://files.example.test/redirect/" + png)},
         "Sheet link unavailable or expired. It will be refreshed."},
        {"a host of private addresses only",
         "9",
         {print_with_file("9", "https://private.example.test/sheet.png"),
          print_with_file("9", "https://private.example.test/sheet.png")},
         "Sheet download host must resolve to a public address."},
    };
    for (const Row& row : rows) {
        // Exactly two replies are queued, one for each read, so a row uses up its own replies and
        // the next row for sheet 9 starts with none left over.
        for (const std::string& detail : row.details)
            rig->server().reply(detail_path(row.sheet_id), 200, detail);
        EXPECT_EQ(thumbnail(row.sheet_id), (nlohmann::json{{"error", row.text}})) << row.name;
        // Even a sheet without a link is read a second time before it is refused.
        EXPECT_EQ(detail_reads(row.sheet_id), 2u) << row.name;
        // Not even an empty folder may remain, neither for the cache nor for thumbnails.
        EXPECT_FALSE(fs::exists(catalog())) << row.name;
        EXPECT_FALSE(fs::exists(account() / "sheet-thumbnails-v1")) << row.name;
        // Most rows use sheet 9, and without this the count of two reads would grow from row to
        // row.
        rig->server().clear_log();
    }
    // Invalid characters are refused in either identifier: a space in the event id, a path in the
    // sheet id.
    EXPECT_EQ(host->call("live_events_catalog_thumbnail", {{"eventId", "ev 1"}, {"sheetId", "9"}}),
              (nlohmann::json{{"error", "Invalid preset identifier."}}));
    EXPECT_EQ(
        host->call("live_events_catalog_thumbnail", {{"eventId", "ev-1"}, {"sheetId", "../9"}}),
        (nlohmann::json{{"error", "Invalid preset identifier."}}));
}

// Damaged local files are kept for the user to review: until then they block, and nothing is
// downloaded in their place.
TEST_F(CatalogThumbnail, ADamagedManifestOrJournalBlocksWithoutADownload) {
    // A working reply and file stand ready, so a call that did go to the service would show up in
    // the counts below.
    rig->server().default_reply(
        detail_path("9"), {200, print_with_file("9", "https://files.example.test/sheet.png")});
    struct Row {
        std::string name;
        fs::path file;
        std::string text;
    };
    // One row damages the cache manifest; the other three damage a journal in each folder where
    // one is looked for: printing, dry-run and the account folder itself. A single damaged journal
    // is enough to block the call.
    const std::vector<Row> rows{
        {"a damaged manifest", catalog() / (live_events::key("ev-1", "9") + ".json"),
         "Local sheet cache is damaged."},
        {"a damaged journal of the printing folder", account() / "printing" / "live-events.json",
         "Event queue is damaged; preserved for review."},
        {"a damaged journal of the dry-run folder", account() / "dry-run" / "live-events.json",
         "Event queue is damaged; preserved for review."},
        {"a damaged journal of the account folder", account() / "live-events.json",
         "Event queue is damaged; preserved for review."},
    };
    for (const Row& row : rows) {
        // Clears the previous row's damage, so that each refusal comes from one file alone.
        fs::remove_all(account());
        fs::create_directories(row.file.parent_path());
        // JSON cut off after a key, which no parser can complete.
        write_file(row.file, "{\"sheet\":");
        const auto before = testing_support::folder_snapshot(account());
        EXPECT_EQ(thumbnail("9"), (nlohmann::json{{"error", row.text}})) << row.name;
        // An equal snapshot shows that the damaged file was neither repaired nor removed and that
        // nothing was written next to it.
        EXPECT_EQ(testing_support::folder_snapshot(account()), before) << row.name;
        EXPECT_EQ(detail_reads("9"), 0u) << row.name;
        EXPECT_TRUE(files_->requests().empty()) << row.name;
    }
}

TEST_F(CatalogThumbnail, CallersAtOnceAllAnswerWithOneDownloadPerSheet) {
    for (const std::string id : {"1", "2", "3"}) {
        rig->server().default_reply(
            detail_path(id),
            {200, print_with_file(id, "https://files.example.test/slow/2/" + id + ".png")});
    }
    std::vector<std::future<nlohmann::json>> answers;
    // Sheet 3 is asked for twice, so four callers need only three downloads. All calls are started
    // before the first get, since waiting inside this loop would run them one after another and
    // the second call for 3 would simply find the cache filled.
    for (const std::string id : {"1", "2", "3", "3"}) {
        answers.push_back(host->call_over_http("live_events_catalog_thumbnail",
                                               {{"eventId", "ev-1"}, {"sheetId", id}}));
    }
    for (auto& answer : answers) {
        const nlohmann::json got = answer.get();
        EXPECT_TRUE(got.contains("ok")) << got.dump();
    }
    std::vector<std::string> fetched;
    for (const auto& request : files_->requests())
        fetched.push_back(request.at("path").get<std::string>());
    // The downloads overlap and may arrive in any order, so the paths are sorted before they are
    // compared.
    std::sort(fetched.begin(), fetched.end());
    EXPECT_EQ(fetched,
              (std::vector<std::string>{"/slow/2/1.png", "/slow/2/2.png", "/slow/2/3.png"}));
    // Two reads for sheet 3 as well: its second caller shares the reads of the detail along with
    // the download.
    for (const std::string id : {"1", "2", "3"})
        EXPECT_EQ(detail_reads(id), 2u) << id;
}

}  // namespace
