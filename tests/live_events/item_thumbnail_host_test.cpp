// live_events_thumbnail through the test host: a thumbnail of a journal item's verified spool
// copy, kept in "sheet-thumbnails-v1", and the refusals of a spool copy that cannot be trusted,
// each leaving every file as it was and asking nothing of the events API.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "live_events/journal.hpp"
#include "platform/crypto_sha256.hpp"
#include "support/account_rig.hpp"
#include "support/file_content.hpp"
#include "support/folder_snapshot.hpp"
#include "support/pdf_file.hpp"
#include "support/signed_in_host.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::AccountRig;
using testing_support::read_file;
using testing_support::write_file;

// Asks the host for thumbnails of spooled sheets and checks the answer, the cache file and the
// rest of the account folder. The fixture writes a journal and its spool files straight to disk,
// and the command finds a sheet by its item key, compares the spool file with the digest recorded
// at download, then renders it or reads the cache. Both sheets share the bytes of this one-page
// PDF, so they differ only in their key and in whether a digest was recorded.
const std::string sheet_pdf = testing_support::pdf_file({
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 283 425] >>",
});

class ItemThumbnail : public ::testing::Test {
  public:
    // The sign-in is put in place before the host starts, and the journal is written while the
    // host is already running.
    void SetUp() override {
        testing_support::keep_signed_in(rig);
        host = rig.start_host();
        write_printing_folder();
    }

    fs::path account() const { return rig.data() / "server-events" / "account-7"; }
    fs::path printing() const { return account() / "printing"; }
    std::string item_key(const std::string& id) const { return live_events::key("ev-1", id); }
    // The spool file is named after the item key, not after the sheet's own file name.
    fs::path spool(const std::string& id) const {
        return printing() / "event-spool" / (item_key(id) + ".pdf");
    }

    // Sheet 1 spooled with its digest, sheet 2 spooled without one.
    void write_printing_folder() {
        live_events::Journal journal;
        for (const std::string id : {"1", "2"}) {
            live_events::Item item;
            item.key = item_key(id);
            item.event_id = "ev-1";
            // The sheet's own digest is empty and its size 0, so the thumbnail that succeeds rests
            // on download_sha256 alone.
            item.sheet = {id, "sheet-" + id + ".pdf", "", 0, 1, "t", true};
            item.status = "submitted";
            item.message = "Sent to printer. Physical completion is not confirmed.";
            if (id == "1")
                item.download_sha256 = platform::sha256_hex(sheet_pdf);
            journal.items.push_back(std::move(item));
        }
        // This also creates the printing folder, which the journal and the spool files are then
        // written into.
        fs::create_directories(printing() / "event-spool");
        ASSERT_TRUE(journal.save(printing()));
        write_file(spool("1"), sheet_pdf);
        write_file(spool("2"), sheet_pdf);
    }

    // The simulate flag selects which journal is searched; the items written here belong to real
    // printing.
    nlohmann::json thumbnail(const std::string& key, bool simulate = false) {
        return host->call("live_events_thumbnail", {{"itemKey", key}, {"simulate", simulate}});
    }

    AccountRig rig;
    std::unique_ptr<testing_support::AccountHost> host;
};

TEST_F(ItemThumbnail, AVerifiedSpoolCopyIsRenderedOnceAndThenTakenFromItsCache) {
    const nlohmann::json first = thumbnail(item_key("1"));
    ASSERT_TRUE(first.contains("ok")) << first.dump();
    const std::vector<std::uint8_t> png = first["ok"]["png"].get<std::vector<std::uint8_t>>();
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::string(png.begin(), png.begin() + 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(first["ok"]["document"]["format"], "PDF");

    // The cache file is named by the digest of the PDF's content, not by the item key.
    const fs::path cached =
        account() / "sheet-thumbnails-v1" / (platform::sha256_hex(sheet_pdf) + ".json");
    ASSERT_TRUE(fs::is_regular_file(cached));
    // A cached preview that differs from a fresh rendering shows where the answer came from.
    nlohmann::json stored = nlohmann::json::parse(read_file(cached));
    // The PDF has one page, so an answer of 7 can only have come from the edited cache file.
    stored["document"]["pageCount"] = 7;
    write_file(cached, stored.dump());
    const nlohmann::json second = thumbnail(item_key("1"));
    ASSERT_TRUE(second.contains("ok")) << second.dump();
    EXPECT_EQ(second["ok"]["document"]["pageCount"], 7);
    EXPECT_EQ(second["ok"]["png"], first["ok"]["png"]);
    EXPECT_TRUE(rig.server().requests_to("/api/v1/events").empty());
}

TEST_F(ItemThumbnail, ASpoolCopyThatCannotBeTrustedIsRefusedAndLeftAsItWas) {
    struct Fixture {
        std::string name;
        std::string item_key;
        bool simulate;
        std::function<void(const ItemThumbnail&)> spoil;
        std::string text;
    };
    const std::string one = item_key("1");
    const std::string not_here = "This sheet is not in this account\u2019s local history.";
    auto nothing = [](const ItemThumbnail&) {};
    // Each row spoils a freshly written folder in one way or asks with a wrong key or flag. A
    // sheet without a recorded digest gets the same answer as a changed one, because there is
    // nothing to compare its bytes with.
    const std::vector<Fixture> fixtures{
        {"missing", one, false, [](const ItemThumbnail& t) { fs::remove(t.spool("1")); },
         "This sheet is not downloaded on this Mac."},
        {"a folder", one, false,
         [](const ItemThumbnail& t) {
             fs::remove(t.spool("1"));
             fs::create_directory(t.spool("1"));
         },
         "The local sheet is unavailable."},
        {"a symbolic link", one, false,
         [](const ItemThumbnail& t) {
             fs::remove(t.spool("1"));
             // The link leads to sheet 2's copy, which has exactly the expected bytes. A digest
             // check alone would pass, so the refusal must come from the kind of file.
             fs::create_symlink(t.spool("2"), t.spool("1"));
         },
         "The local sheet is unavailable."},
        {"one byte changed", one, false,
         [](const ItemThumbnail& t) {
             std::string changed = sheet_pdf;
             // The length stays the same, so only the digest can reveal the change.
             changed[changed.size() - 2] = 'X';
             write_file(t.spool("1"), changed);
         },
         "The local sheet changed. Preview is unavailable."},
        {"no recorded digest", item_key("2"), false, nothing,
         "The local sheet changed. Preview is unavailable."},
        {"an unknown key", item_key("3"), false, nothing, not_here},
        {"a path instead of a key", "../printing/event-spool/" + one, false, nothing, not_here},
        {"simulate for an item of real printing", one, true, nothing, not_here},
    };
    for (const Fixture& fixture : fixtures) {
        // Rebuilt for every row, so that one row's damage does not carry over into the next.
        fs::remove_all(printing());
        write_printing_folder();
        fixture.spoil(*this);
        // Taken after the spoiling, so that only changes made by the command itself would show.
        const auto before = testing_support::folder_snapshot(account());
        EXPECT_EQ(thumbnail(fixture.item_key, fixture.simulate),
                  (nlohmann::json{{"error", fixture.text}}))
            << fixture.name;
        EXPECT_EQ(testing_support::folder_snapshot(account()), before) << fixture.name;
    }
    // The cache folder lies outside the printing folder and is not removed between rows, so its
    // absence here covers all the refusals.
    EXPECT_FALSE(fs::exists(account() / "sheet-thumbnails-v1"));
    EXPECT_TRUE(rig.server().requests_to("/api/v1/events").empty());
    // The key is valid and its spool copy is removed or replaced by no later step, yet the
    // emulator source is still refused.
    EXPECT_EQ(
        host->call("live_events_thumbnail",
                   {{"itemKey", one}, {"simulate", false}, {"source", "emulator"}}),
        (nlohmann::json{{"error", "Development event sources are unavailable in public Print."}}));
}

}  // namespace
