// Printing one event sheet by hand through the test host, against the fake service and the test
// printers: prepare, print, the receipt, the acknowledgement and the history; every pin that must
// refuse a print; and what each outcome leaves in the journal.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "live_events/journal.hpp"
#include "live_events/sheet_cache.hpp"
#include "live_events/sheet_print_fixture.hpp"
#include "platform/crypto_sha256.hpp"
#include "support/account_rig.hpp"
#include "support/file_content.hpp"
#include "support/folder_snapshot.hpp"

namespace {

namespace fs = std::filesystem;
using manual::Json;
using testing_support::read_file;
using testing_support::write_file;

using sheet_print_fixture::prints_path;
// The text kept in an attempt whose job the queue took. It promises no more than the hand-over to
// the printer, which is why such an attempt is "submitted" and nothing stronger.
const std::string submitted_message = "Sent to printer. Physical completion is not confirmed.";

// Each test gets its own rig with account 7 signed in, a one-page sheet in that account's cache
// and a running host. The tests drive the host through its commands, and judge it by its replies,
// the files in the account's folder, the documents the test printers received and the requests the
// fake service logged.
class SheetPrintHost : public ::testing::Test {
  public:
    void SetUp() override {
        // The ids come back in the order of the names given, so the first is the preset for the
        // "photo" printer and the second the one for "rejecting". Presets, sign-in and cached
        // sheet are all on disk before the host starts.
        const auto ids =
            sheet_print_fixture::presets_with_settings(rig.data(), {"photo", "rejecting"});
        preset_id = ids.at(0);
        rejecting_id = ids.at(1);
        sheet_print_fixture::signed_in_as_seven(rig);
        cache_sheet(1);
        host = rig.start_host();
    }

    fs::path account() const { return rig.data() / "server-events" / "account-7"; }
    fs::path printing() const { return account() / "printing"; }
    // The fields stand in the order id, file name, SHA-256, bytes, copies, creation time and
    // whether the service manages the sheet. The last one matters for the acknowledgement: sheets
    // with false there are printed without any request to the service.
    live_events::Sheet sheet() const {
        return {"42", "sheet-42.pdf", "", 0, 1, "2026-01-02T03:04:05Z", true};
    }
    // The sheet in the account's catalog cache, so that preparing needs no download.
    void cache_sheet(int pages, double width_mm = 100, double height_mm = 150) {
        // The sheet's event, id and file name are the same on each call, so a later call replaces
        // the cached file and a test can swap in another page size or page count. A failed ASSERT
        // here leaves only this helper; the calling test goes on.
        const fs::path pdf = rig.home() / "sheet.pdf";
        manual::write_pdf(pdf, pages, width_mm, height_mm);
        ASSERT_TRUE(live_events::store_catalog_cache(account(), "ev-1", sheet(), read_file(pdf)));
    }
    fs::path cached_file() const {
        return account() / "catalog" /
               live_events::sheet_file_name(live_events::key("ev-1", "42"), "sheet-42.pdf");
    }

    // The preset at full size with its artwork moved sideways; 25 mm takes a 100 mm page into
    // the right margin.
    void shift_preset(double offset_x_mm) {
        // Both values are set outright and not added to what is there, so calling this with 0 also
        // undoes an earlier shift or a changed scale. The host is already running when the file is
        // rewritten, so the tests that use it depend on the host reading the preset again for each
        // command.
        Json state = Json::parse(read_file(rig.data() / "state.json"));
        state["presets"][0]["preset"]["scalePercent"] = 100;
        state["presets"][0]["preset"]["offsetXMm"] = offset_x_mm;
        write_file(rig.data() / "state.json", state.dump(2));
    }
    // An empty preset id stands for the "photo" preset. The whole reply is returned, with either
    // "ok" or "error" in it, so the caller has to check which one came.
    Json prepare(const std::string& preset = {}) {
        return host->call("live_events_prepare_sheet",
                          {{"eventId", "ev-1"},
                           {"sheetId", "42"},
                           {"presetId", preset.empty() ? preset_id : preset},
                           {"copies", 2}});
    }
    // Only the preparation's id and the clipping consent are sent. Sheet, preset and copies come
    // from what the host kept while preparing, so a print cannot ask for anything other than what
    // was previewed.
    Json print(const std::string& id, bool allow_clipping = false) {
        return host->call("live_events_print_sheet",
                          {{"preparationId", id}, {"allowMarginClipping", allow_clipping}});
    }
    // EXPECT is used because a fatal assertion cannot stand in a function that returns a value.
    // After a failed preparation the id is empty, and the test runs on into a refused print
    // instead of throwing.
    std::string prepared_id(const std::string& preset = {}) {
        const Json prepared = prepare(preset);
        EXPECT_TRUE(prepared.contains("ok")) << prepared.dump();
        return prepared.value("ok", Json::object()).value("id", std::string());
    }

    // Declared before the host, so it is destroyed after it: the host goes down while its data
    // folder and the fake service still exist.
    testing_support::AccountRig rig;
    std::unique_ptr<testing_support::AccountHost> host;
    std::string preset_id;
    std::string rejecting_id;
};

TEST_F(SheetPrintHost, PrepareThenPrintOnceAcknowledgedAndFirstInTheHistory) {
    // The printer's documents are compared with this count, so anything it received earlier does
    // not disturb the result.
    const std::size_t before = manual::received_documents("photo").size();
    const Json prepared = prepare();
    ASSERT_TRUE(prepared.contains("ok")) << prepared.dump();
    const std::string id = prepared["ok"]["id"];
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix. The rest of the id differs from one preparation to the next and is left open.
    EXPECT_EQ(id.rfind("sheet-print-", 0), 0u) << id;
    EXPECT_EQ(prepared["ok"]["sheet"], Json::parse(R"({"id":"42","fileName":"sheet-42.pdf",
        "sha256":"","bytes":0,"copies":1,"createdAt":"2026-01-02T03:04:05Z","serverManaged":true})"));
    const auto png = prepared["ok"]["png"].get<std::vector<std::uint8_t>>();
    // The next check builds a string from the first eight bytes, the PNG signature. Without this
    // stop a shorter image would be read past its end.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::string(png.begin(), png.begin() + 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(prepared["ok"]["document"]["format"], "PDF");
    EXPECT_EQ(prepared["ok"]["document"]["fits"], true);

    const Json printed = print(id);
    ASSERT_TRUE(printed.contains("ok")) << printed.dump();
    const Json& attempt = printed["ok"];
    // The attempt takes over the preparation's id. That shared id is what lets a second print of
    // the same preparation find its receipt further down.
    EXPECT_EQ(attempt["id"], id);
    EXPECT_EQ(attempt["status"], "submitted");
    EXPECT_EQ(attempt["message"], submitted_message);
    EXPECT_EQ(attempt["copies"], 2);
    EXPECT_EQ(attempt["acknowledged"], true);
    EXPECT_EQ(attempt["sourceKey"], live_events::key("ev-1", "42"));
    EXPECT_EQ(attempt["presetName"], "Photo 6x8");
    EXPECT_EQ(attempt["printerName"], "photo");
    const auto documents = manual::received_documents("photo");
    // Copies do not become separate jobs: 1 page times 2 copies arrives as one document of 2
    // pages.
    ASSERT_EQ(documents.size(), before + 1);
    EXPECT_EQ(manual::page_count(documents.back()), 2) << "one page, two copies";
    const Json patches = rig.server().requests_to(prints_path);
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0]["method"], "PATCH");
    EXPECT_EQ(Json::parse(patches[0]["body"].get<std::string>()),
              Json::parse(R"({"isPrinted":true})"));

    const Json journal = Json::parse(read_file(printing() / "live-events.json"));
    ASSERT_EQ(journal["items"].size(), 1u);
    EXPECT_EQ(journal["items"][0]["status"], "submitted");
    EXPECT_EQ(journal["items"][0]["acknowledged"], true);
    // The journal records the digest of the bytes in the cache. Later prints of this sheet are
    // held against it, and a file with another digest is refused.
    EXPECT_EQ(journal["items"][0]["downloadSha256"],
              platform::sha256_hex(read_file(cached_file())));
    const Json history = host->call("live_events_history", Json::object());
    ASSERT_TRUE(history.contains("ok")) << history.dump();
    ASSERT_EQ(history["ok"].size(), 1u);
    EXPECT_EQ(history["ok"][0], attempt);

    // Printed again: the receipt, no job and no request.
    EXPECT_EQ(print(id), printed);
    EXPECT_EQ(manual::received_documents("photo").size(), before + 1);
    EXPECT_EQ(rig.server().requests_to(prints_path).size(), 1u);

    // A restart forgets the preparation.
    host.reset();
    host = rig.start_host();
    // The receipt is still on disk, but a saved receipt alone does not answer a print: the host
    // must also hold the preparation. The user is sent back to the preview, and the sheet is not
    // printed a second time.
    EXPECT_EQ(print(id),
              (Json{{"error", "Preview the sheet with your chosen preset and copies first."}}));
    EXPECT_EQ(manual::received_documents("photo").size(), before + 1);
}

TEST_F(SheetPrintHost, EveryPinRefusesAndNothingIsPrintedOrSaved) {
    // One reason to refuse. The page size and offset apply before the preparation, spoil runs
    // between preparing and printing, and the clipping consent goes with the print itself. The
    // defaults describe a sheet that would print.
    struct Pin {
        std::string name;
        std::function<std::string(SheetPrintHost&, const std::string&)> spoil;  // the id to print
        std::string text;
        double width_mm = 100;
        double height_mm = 150;
        bool allow_clipping = false;
        double offset_x_mm = 0;  // of the preset while preparing
    };
    // For pins where the page or the offset is already the reason: nothing is changed after
    // preparing, and the id goes through as it is.
    const auto same = [](SheetPrintHost&, const std::string& id) { return id; };
    // Expected with and without clipping consent: consent covers the unprintable margins and does
    // not let through a page larger than the paper.
    const std::string exceeds =
        "Artwork exceeds the selected paper. Choose matching paper or review manually.";
    const std::string margins =
        "Artwork reaches unprintable margins. Preview the sheet and confirm margin clipping, or "
        "choose another preset.";
    const std::vector<Pin> pins{
        {"another preparation id",
         [](SheetPrintHost&, const std::string&) { return std::string("sheet-print-0-0-0"); },
         "Preview the sheet with your chosen preset and copies first."},
        {"an earlier preparation",
         [](SheetPrintHost& t, const std::string& id) {
             // The second preparation is of the same sheet and preset, yet it displaces the first.
             // The host then answers the older id with the same text as one it never gave out.
             t.prepared_id();
             return id;
         },
         "Preview the sheet with your chosen preset and copies first."},
        {"the preset edited",
         [](SheetPrintHost& t, const std::string& id) {
             // The scale was 100 when the sheet was prepared, so 95 is a real difference. The next
             // round's shift_preset puts 100 back.
             Json state = Json::parse(read_file(t.rig.data() / "state.json"));
             state["presets"][0]["preset"]["scalePercent"] = 95;
             write_file(t.rig.data() / "state.json", state.dump(2));
             return id;
         },
         "Printer preset changed. Preview the sheet again."},
        {"the file deleted",
         [](SheetPrintHost& t, const std::string& id) {
             fs::remove(t.cached_file());
             return id;
         },
         "Prepared sheet is missing. Preview again."},
        {"the file changed by one byte",
         [](SheetPrintHost& t, const std::string& id) {
             // Flipping one bit of the last byte but one keeps the file's length, so a check of
             // the size alone would let this through; only comparing the content finds it.
             std::string bytes = read_file(t.cached_file());
             bytes[bytes.size() - 2] ^= 1;
             write_file(t.cached_file(), bytes);
             return id;
         },
         "Prepared sheet changed. Preview it again before printing."},
        {"an item with another download digest",
         [](SheetPrintHost& t, const std::string& id) {
             // The cached file is untouched here and still matches the preparation. What disagrees
             // is the item in the journal, which remembers a digest of 64 times "f" for the same
             // event and sheet.
             live_events::Journal journal;
             EXPECT_TRUE(journal.ingest("ev-1", {t.sheet()}, "Watcher", false));
             journal.items[0].download_sha256 = std::string(64, 'f');
             fs::create_directories(t.printing());
             EXPECT_TRUE(journal.save(t.printing()));
             return id;
         },
         "This sheet\u2019s original file changed. Not printed."},
        {"too large for the paper", same, exceeds, 300, 400},
        {"too large for the paper, clipping allowed", same, exceeds, 300, 400, true},
        {"into the margins", same, margins, 100, 150, false, 25},
        // Last: the session then belongs to account 8. A 401 makes the probe read the profile
        // again.
        {"another account",
         [](SheetPrintHost& t, const std::string& id) {
             // The account() path goes on naming account 7, so the snapshots below watch the
             // folder of the account that made the preparation.
             t.rig.server().reply("/api/v1/events", 401, R"({"error":"expired"})");
             t.rig.server().reply("/api/v1/me", 200, R"({"id":8,"name":"Bo","email":"b@e.test"})");
             return id;
         },
         "Account changed. Preview the sheet again."},
    };
    // The rounds share one host and one folder, so each starts by removing the journal and
    // rewriting the cached sheet and the preset. That undoes what the previous pin spoiled; the
    // order of these steps matters, since the preparation must see this pin's page size and
    // offset.
    for (const Pin& pin : pins) {
        fs::remove_all(printing());
        cache_sheet(1, pin.width_mm, pin.height_mm);
        shift_preset(pin.offset_x_mm);
        // Preparing succeeds for the oversized and the shifted page too, as prepared_id expects
        // "ok". The user gets the preview, and the refusal comes at printing.
        const std::string id = prepared_id();
        const std::string printed_id = pin.spoil(*this, id);
        // The lease's lock file is there beforehand, so that any other entry shows a write.
        fs::create_directories(printing());
        write_file(printing() / "live-events.lock", "");
        // Taken after spoil and after the lock file is written, so that the test's own changes are
        // part of it. Any difference after the print is then the host's doing.
        const auto before = testing_support::folder_snapshot(account());
        const std::size_t documents = manual::received_documents("photo").size();
        EXPECT_EQ(print(printed_id, pin.allow_clipping), (Json{{"error", pin.text}})) << pin.name;
        EXPECT_EQ(testing_support::folder_snapshot(account()), before) << pin.name;
        EXPECT_EQ(manual::received_documents("photo").size(), documents) << pin.name;
        EXPECT_TRUE(rig.server().requests_to(prints_path).empty()) << pin.name;
    }
}

TEST_F(SheetPrintHost, ASheetIntoTheMarginsPrintsWhenClippingIsAccepted) {
    // The same 25 mm as in the pin that is refused for its margins. The consent passed to print is
    // the only thing that differs, so it alone decides between the two results.
    shift_preset(25);
    const std::string id = prepared_id();
    const Json printed = print(id, true);
    ASSERT_TRUE(printed.contains("ok")) << printed.dump();
    EXPECT_EQ(printed["ok"]["status"], "submitted");
}

TEST_F(SheetPrintHost, EachOutcomeAsTheJournalKeepsIt) {
    const std::string uncertain =
        "Submission is uncertain. Check the system print queue before deliberately printing again; "
        "no automatic retry.";
    // A queue that refuses the job: uncertain, never acknowledged.
    const Json refused = print(prepared_id(rejecting_id));
    // A job the queue turned down still comes back as "ok" with an attempt in it. "error" is for
    // prints refused before an attempt is recorded; once one exists, its status tells how it
    // ended.
    ASSERT_TRUE(refused.contains("ok")) << refused.dump();
    EXPECT_EQ(refused["ok"]["status"], "uncertain");
    EXPECT_EQ(refused["ok"]["message"], uncertain);
    EXPECT_EQ(refused["ok"]["acknowledged"], false);
    EXPECT_EQ(refused["ok"]["printerName"], "rejecting");
    EXPECT_TRUE(rig.server().requests_to(prints_path).empty());
    Json journal = Json::parse(read_file(printing() / "live-events.json"));
    EXPECT_EQ(journal["items"][0]["status"], "uncertain");
    EXPECT_EQ(journal["items"][0]["message"], uncertain);

    // An uncertain item with the same digest goes ahead; the service failing the acknowledgement
    // leaves the print submitted and unacknowledged.
    rig.server().reply(prints_path, 500, R"({"error":"down"})");
    // A new preparation is needed, since the first id would only return its uncertain receipt. The
    // cached file is the same, so its digest matches the one the item already holds.
    const Json printed = print(prepared_id());
    ASSERT_TRUE(printed.contains("ok")) << printed.dump();
    EXPECT_EQ(printed["ok"]["status"], "submitted");
    EXPECT_EQ(printed["ok"]["acknowledged"], false);
    // One request although the service answered 500: the acknowledgement is not tried again within
    // the print, and its failure does not turn the print into an error.
    EXPECT_EQ(rig.server().requests_to(prints_path).size(), 1u);
    journal = Json::parse(read_file(printing() / "live-events.json"));
    EXPECT_EQ(journal["items"][0]["status"], "submitted");
    EXPECT_EQ(journal["items"][0]["acknowledged"], false);
    const Json history = host->call("live_events_history", Json::object());
    // The two prints leave two attempts, newest first, while the sheet's single item was
    // overwritten from "uncertain" to "submitted". The attempts are the history; the item holds
    // only the latest state.
    ASSERT_EQ(history["ok"].size(), 2u);
    EXPECT_EQ(history["ok"][0], printed["ok"]);
    EXPECT_EQ(history["ok"][1], refused["ok"]);
}

// The host killed while the 30-page sheet is with the print engine, after its "submitting"
// receipt was saved: the next start shows the receipt as an interrupted submission.
TEST_F(SheetPrintHost, AKillDuringTheSubmissionLeavesAnUncertainReceipt) {
    // Thirty pages keep the engine busy long enough for the loop below to notice the saved receipt
    // and kill the host before the print ends.
    cache_sheet(30);
    const std::string id = prepared_id();
    // Sent without waiting for the reply. The print() helper would return only once the print is
    // over, and there would be nothing left to interrupt.
    host->host().send(Json{{"cmd", "live_events_print_sheet"},
                           {"args", {{"preparationId", id}, {"allowMarginClipping", false}}}}
                          .dump());
    const fs::path receipts = printing() / "print-attempts.json";
    bool submitting = false;
    // At most 30000 rounds with a pause of at least 1 ms, so a receipt that never appears fails
    // the test after half a minute or more instead of hanging it. There is no pause once the
    // status is found, as the kill must follow at once.
    for (int tries = 0; tries < 30000 && !submitting; ++tries) {
        std::error_code missing;
        if (fs::exists(receipts, missing))
            submitting = read_file(receipts).find("\"submitting\"") != std::string::npos;
        if (!submitting)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(submitting);
    host->host().kill_hard();
    // The quotes belong to the search, so it matches the finished status only. If the print had
    // ended before the kill, the rest of the test would say nothing about interruption.
    EXPECT_EQ(read_file(receipts).find("\"submitted\""), std::string::npos)
        << "the print ended before the kill";

    host.reset();
    host = rig.start_host();
    const Json history = host->call("live_events_history", Json::object());
    ASSERT_TRUE(history.contains("ok")) << history.dump();
    ASSERT_EQ(history["ok"].size(), 1u);
    EXPECT_EQ(history["ok"][0]["id"], id);
    // The file said "submitting" when the host died. Nobody can tell whether the job reached the
    // queue, so the status is read back as "uncertain" and not as failed.
    EXPECT_EQ(history["ok"][0]["status"], "uncertain");
    EXPECT_EQ(history["ok"][0]["message"],
              "Submission interrupted. Check the system print queue before deliberately "
              "reprinting; no automatic retry.");
    EXPECT_TRUE(rig.server().requests_to(prints_path).empty());
}

// A sheet the service does not manage may carry any identifier; one that is not an unsigned
// 64-bit decimal is printed but never sent to the service.
TEST_F(SheetPrintHost, ASheetIdThatIsNoDecimalIsPrintedAndNeverAcknowledged) {
    const fs::path pdf = rig.home() / "local.pdf";
    manual::write_pdf(pdf, 1, 100, 150);
    const std::string bytes = read_file(pdf);
    // The last id is 2^64, one more than the largest unsigned 64-bit number, 18446744073709551615.
    // It consists of digits only, so a test for digits would accept it; the range has to be
    // checked as well.
    for (const std::string id : {"abc", "-5", "18446744073709551616"}) {
        const live_events::Sheet local{
            id, "local.pdf", platform::sha256_hex(bytes), bytes.size(), 1, std::nullopt, false};
        ASSERT_TRUE(live_events::store_catalog_cache(account(), "ev-1", local, bytes)) << id;
        // Called directly because the prepare() helper is bound to sheet 42 and two copies.
        const Json prepared = host->call(
            "live_events_prepare_sheet",
            {{"eventId", "ev-1"}, {"sheetId", id}, {"presetId", preset_id}, {"copies", 1}});
        ASSERT_TRUE(prepared.contains("ok")) << id << prepared.dump();
        const Json printed = print(prepared["ok"]["id"]);
        ASSERT_TRUE(printed.contains("ok")) << id << printed.dump();
        EXPECT_EQ(printed["ok"]["status"], "submitted") << id;
        EXPECT_EQ(printed["ok"]["acknowledged"], false) << id;
    }
    // The whole log is searched for the path segment, whatever id follows it, so a request with a
    // shortened or converted id would be found too.
    for (const Json& request : rig.server().log())
        EXPECT_EQ(request["path"].get<std::string>().find("/prints/"), std::string::npos)
            << request.dump();
}

TEST_F(SheetPrintHost, TheHistoryOfTheDiskTheNewestTwoHundredAndNotSignedOut) {
    live_events::Journal journal;
    ASSERT_TRUE(journal.ingest("ev-1", {sheet()}, "Watcher", false));
    journal.items[0].status = "submitted";
    // Attempts are appended, so the oldest is at the front. Of the numbers 0 to 249 the newest 200
    // are 249 down to 50, which makes "attempt-50" the last entry and leaves out 0 to 49.
    for (int i = 0; i < 250; ++i) {
        live_events::PrintAttempt attempt =
            live_events::PrintAttempt::from_item(journal.items[0], "attempt-" + std::to_string(i));
        journal.attempts.push_back(attempt);
    }
    fs::create_directories(printing());
    ASSERT_TRUE(journal.save(printing()));
    // A null source counts as none given. The journal was saved by the test while the host was
    // running, so the reply shows that the history is read from disk.
    const Json history = host->call("live_events_history", {{"source", nullptr}});
    ASSERT_TRUE(history.contains("ok")) << history.dump();
    ASSERT_EQ(history["ok"].size(), 200u);
    EXPECT_EQ(history["ok"][0]["id"], "attempt-249");
    EXPECT_EQ(history["ok"][199]["id"], "attempt-50");
    // The dry-run folder is never the history's.
    fs::rename(printing(), account() / "dry-run");
    // The renamed folder still holds all 250 attempts, so the empty list shows it is not
    // consulted. A missing printing folder means an empty history and is no error.
    EXPECT_EQ(host->call("live_events_history", Json::object()), Json::parse(R"({"ok":[]})"));

    EXPECT_EQ(host->call("live_events_history", {{"source", "emulator"}}),
              (Json{{"error", "Development event sources are unavailable in public Print."}}));
    EXPECT_TRUE(host->call("auth_sign_out", Json::object()).contains("ok"));
    // Signed out, the reply is an error and not an empty list, so that "nobody signed in" can be
    // told from "nothing printed yet".
    EXPECT_EQ(host->call("live_events_history", Json::object()),
              (Json{{"error", "Sign in to view local history."}}));
}

}  // namespace
