// Magnet sheets cut from an event's queue and sessions accepted into it, through the test host with
// a fake "node" first on PATH standing in for the rendering helper: it counts its runs, fails on
// the run it is told to, and otherwise answers one magnet sheet as the helper would.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "booth/magnet_batches.hpp"
#include "booth/support_library.hpp"
#include "support/file_content.hpp"
#include "support/temp_folder.hpp"

namespace {

using booth_test::Json;
using testing_support::read_file;
using testing_support::write_file;

// Calls the cutting function directly on a parsed queue, with no host and no files. A true result
// means a batch is in flight afterwards, whether it was cut just now or was already there; false
// means there is nothing to lay out.
TEST(PrepareMagnetBatch, CutsAFullSheetOrWithFlushAnyPhoto) {
    const auto queue_of = [](const std::string& capacity, int pending) {
        Json entries = Json::array();
        for (int i = 0; i < pending; ++i)
            entries.push_back({{"path", "p" + std::to_string(i)}});
        // The capacity is spliced in as raw JSON text rather than as a number, so a row can
        // present 6, 6.0, -1 or a quoted "6" with exactly that JSON type. Only the integer 6 leads
        // to a cut.
        return json::Tree::parse(R"({"inflight":null,"settings":{"magnetSheet":{"capacity":)" +
                                 capacity + "}},\"pending\":" + entries.dump() + "}");
    };
    const struct {
        std::string capacity;
        int pending;
        bool flush;
        bool cut;
        // Entries expected to move from pending into the batch. Flush lifts the need for a full
        // sheet but not the size limit: with 13 pending and capacity 6 it still takes 6, and with
        // 5 pending it takes all 5.
        std::size_t taken;
    } rows[] = {
        {"6", 5, false, false, 0},    {"6", 5, true, true, 5},    {"6", 6, false, true, 6},
        {"6", 13, false, true, 6},    {"6", 13, true, true, 6},   {"6", 0, true, false, 0},
        {"0", 3, true, false, 0},     {"6.0", 6, true, false, 0}, {"-1", 6, true, false, 0},
        {"\"6\"", 6, true, false, 0},
    };
    for (const auto& row : rows) {
        json::Tree queue = queue_of(row.capacity, row.pending);
        // Kept so that a refused cut can be shown to leave the whole tree untouched, not merely
        // the pending list.
        const json::Tree before = queue;
        EXPECT_EQ(booth::prepare_magnet_batch(queue, row.flush), row.cut) << row.capacity;
        if (!row.cut) {
            EXPECT_EQ(queue, before);
            continue;
        }
        // The batch comes off the front of the queue, so p0 leads it and the rest stay pending: 13
        // pending less 6 taken leaves 7.
        const json::Tree& entries = queue["inflight"]["entries"];
        ASSERT_EQ(entries.size(), row.taken);
        EXPECT_EQ(entries.front()["path"], "p0");
        EXPECT_EQ(queue["pending"].size(), row.pending - row.taken);
        EXPECT_TRUE(queue["inflight"]["id"].get<std::string>().starts_with("booth-"));
    }
    // A batch already in flight wins over a new cut. Seven entries are pending and flush is set,
    // yet the tree must stay equal to its copy; replacing inflight here would lose the entries
    // that it holds.
    json::Tree busy = json::Tree::parse(R"({"inflight":{"id":"booth-x","entries":[1]},
        "pending":[1,2,3,4,5,6,7],"settings":{"magnetSheet":{"capacity":6}}})");
    const json::Tree before = busy;
    EXPECT_TRUE(booth::prepare_magnet_batch(busy, true));
    EXPECT_EQ(busy, before);
}

// Gives each test its own temporary folder, fake helper, host session and store of thirteen
// photos. Tests drive the host through its commands and then read the queue and records straight
// from disk, so they check what was saved as well as what was answered.
class MagnetBatches : public ::testing::Test {
  protected:
    MagnetBatches() {
        // PATH is set whole, not extended. The two system folders stay on it because the helper
        // script needs wc, and the bin folder comes first so that "node" resolves to the script.
        std::filesystem::create_directories(bin());
        ::setenv("PATH", (bin().string() + ":/usr/bin:/bin").c_str(), 1);
        // The run count is taken after the run has logged itself, so it is at least 1 and never
        // equals 0.
        helper_failing_on(0);
        // Must come before the photos are written: photo() goes through data(), which dereferences
        // this optional.
        session.emplace();
        // Thirteen photos at six to a sheet give two full sheets and one left over, which is what
        // separates a plain call from a flush.
        for (int i = 0; i < 13; ++i)
            write_file(photo(i), "picture");
        // This file really exists, so a test that names it is refused for where it lies and not
        // because it is missing.
        write_file(outside(), "picture");
    }

    std::filesystem::path bin() const { return folder.path() / "bin"; }
    std::filesystem::path runs() const { return folder.path() / "runs"; }
    std::filesystem::path outside() const { return folder.path() / "elsewhere.jpg"; }
    std::filesystem::path data() const { return session->data(); }
    std::filesystem::path queue_file() const { return data() / "magnet-queues" / "party.json"; }
    // Returned as a string because it goes into JSON and is compared there. Indices 0 to 12 exist
    // on disk.
    std::string photo(int i) const {
        return (data() / "booth-photos" / "capture-1" / (std::to_string(i) + ".jpg")).string();
    }

    // Run `failing` answers an error; 0 never fails. Every run appends its work folder to "runs".
    void helper_failing_on(int failing) {
        // The script logs its third argument, the work folder, before it counts the lines, so a
        // failing run is counted too. The count covers the whole life of the "runs" file and does
        // not restart when the script is rewritten. The successful answer mixes a product object
        // with a bare 7, to show what happens to a product that cannot take a preset.
        write_file(bin() / "node",
                   "#!/bin/sh\nprintf '%s\\n' \"$3\" >> '" + runs().string() + "'\n" +
                       "if [ \"$(wc -l < '" + runs().string() + "')\" -eq " +
                       std::to_string(failing) +
                       " ]; then printf '{\"error\":\"boom\"}'; exit 1; fi\n"
                       "printf '{\"products\":[{\"label\":\"Magnets\",\"status\":\"ready\","
                       "\"filePath\":\"%s/magnets.pdf\",\"pages\":1},7],\"media\":[],"
                       "\"photos\":[]}' \"$3\"\n");
        std::filesystem::permissions(bin() / "node", std::filesystem::perms::owner_all);
    }
    std::vector<std::string> helper_runs() const {
        std::vector<std::string> lines;
        // No file means that the helper has not run since the fixture was built or the log was
        // removed.
        const std::string text = std::filesystem::exists(runs()) ? read_file(runs()) : "";
        for (std::size_t start = 0; start < text.size();) {
            // Relies on each line ending in a newline, as the script's printf writes it. For
            // "a\nb\n" the scan takes "a" from 0 to 1 and "b" from 2 to 3, then stops at 4, the
            // size. Without a last newline, npos + 1 would wrap to 0 and the scan would start
            // again.
            const std::size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    // One queued photo in the form in which acceptance stores it: its path, its position within
    // its session, and the guest data of that session.
    static Json entry(const std::string& path, int index, const std::string& session_id) {
        return {{"guestData", {{"signature", ""}}},
                {"path", path},
                {"photoIndex", index},
                {"sessionId", session_id}};
    }
    // Serves both as the settings saved in a queue and as the render request of a session, so a
    // session accepted with it matches the template, machine and paper of a queue built with it.
    Json settings() const {
        return {{"eventName", "Party"},
                {"mode", "both"},
                {"guestData", {{"signature", ""}}},
                {"magnetSheet", {{"capacity", 6}, {"machine", "m"}}},
                {"magnetTemplate", {{"id", "magnet"}, {"backgroundPath", ""}, {"layers", {{}}}}},
                {"magnetPreset", "preset-1"},
                {"magnetCopies", 2}};
    }
    Json queue_with(int pending) const {
        Json entries = Json::array();
        // The remainder keeps photoIndex below 30, the value the damaged-queue test shows being
        // refused. Five photos share a session, so the first sheet of six spans two: entries 0 to
        // 4 belong to booth-guest-0 and entry 5 to booth-guest-1.
        for (int i = 0; i < pending; ++i)
            entries.push_back(entry(photo(i), i % 30, "booth-guest-" + std::to_string(i / 5)));
        return {{"accepted", Json::object()}, {"batches", Json::array()},
                {"inflight", nullptr},        {"pending", entries},
                {"photoIds", Json::object()}, {"settings", settings()}};
    }
    Json queue() const { return Json::parse(read_file(queue_file())); }
    Json record(const std::string& id) const {
        return Json::parse(read_file(data() / "booth" / id / "session.json"));
    }
    // The answer is either {"ok": ...} with the jobs, pending count and capacity, or {"error":
    // ...} with a message.
    Json magnet_queue(bool flush) {
        return session->call("booth_magnet_queue", {{"eventId", "party"}, {"flush", flush}});
    }
    // Every batch's source photos, in batch order.
    Json laid_out_sources() const {
        Json sources = Json::array();
        const Json queued = queue();
        // The inner loop holds the record in a named variable for its whole run. Looping directly
        // over a member of the temporary returned by record() would, before C++23, leave a
        // reference into a destroyed object.
        for (const std::string id : queued["batches"])
            for (const Json batch = record(id); const Json& source : batch["sourcePhotos"])
                sources.push_back(source);
        return sources;
    }

    // Declared before the session because members are destroyed in reverse order: the session ends
    // while its helper script and log folder still exist.
    testing_support::TempFolder folder;
    std::optional<testing_support::HostSession> session;
};

TEST_F(MagnetBatches, FullSheetsAreLaidOutOldestFirstAndFlushAddsTheLast) {
    // One call without flush must cut repeatedly: 13 becomes 7, then 1, which gives two jobs and
    // leaves the last photo pending.
    const Json queued = queue_with(13);
    write_file(queue_file(), queued.dump());
    const Json answer = magnet_queue(false);
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    EXPECT_EQ(answer["ok"]["pending"], 1);
    EXPECT_EQ(answer["ok"]["capacity"], 6);
    ASSERT_EQ(answer["ok"]["jobs"].size(), 2u);
    const Json first_queue = queue();
    ASSERT_EQ(first_queue["batches"].size(), 2u);
    EXPECT_EQ(first_queue["inflight"], nullptr);
    EXPECT_EQ(first_queue["pending"], Json::array({queued["pending"][12]}));

    const std::string id = first_queue["batches"][0];
    const Json batch = record(id);
    EXPECT_EQ(answer["ok"]["jobs"][0], batch);
    EXPECT_EQ(batch["id"], id);
    EXPECT_EQ(batch["rootSessionId"], id);
    EXPECT_EQ(batch["eventId"], "party");
    EXPECT_EQ(batch["eventName"], "Party");
    EXPECT_EQ(batch["magnetBatch"], true);
    // The floor is about a thousand times a present-day Unix time in seconds, so a stamp in whole
    // seconds would fail.
    EXPECT_GT(batch["createdAt"].get<std::uint64_t>(), 1'700'000'000'000u);
    EXPECT_EQ(batch["sourcePhotos"],
              Json(std::vector<Json>(queued["pending"].begin(), queued["pending"].begin() + 6)));
    // Both lists are built in the order of the sources, because the request pairs photos with
    // guest data by position alone.
    Json photos = Json::array();
    Json guests = Json::array();
    for (const Json& source : batch["sourcePhotos"]) {
        photos.push_back(source["path"]);
        guests.push_back(source["guestData"]);
    }
    EXPECT_EQ(batch["photos"], photos);
    EXPECT_EQ(batch["products"][0]["assignedPresetId"], "preset-1");
    EXPECT_EQ(batch["products"][0]["assignedCopies"], 2);
    // The bare 7 from the helper stays in place and unchanged; the preset and copies are checked
    // on the product object before it.
    EXPECT_EQ(batch["products"][1], 7);

    // The update replaces or adds just these top-level keys, so the comparison also proves that
    // the sheet, template, preset and the rest of the saved settings reach the helper's request as
    // they were. The shared guestData becomes null, since each photo now brings its own.
    Json expected_request = settings();
    expected_request.update({{"mode", "magnets"},
                             {"deferMagnets", false},
                             {"generateGIF", false},
                             {"photos", photos},
                             {"photoGuestData", guests},
                             {"guestData", nullptr}});
    EXPECT_EQ(Json::parse(read_file(data() / "booth" / id / "input.json")), expected_request);
    // Compares bytes, not parsed values: the record on disk must be the compact dump.
    EXPECT_EQ(read_file(data() / "booth" / id / "session.json"), batch.dump());

    ASSERT_TRUE(magnet_queue(true).contains("ok"));
    const Json flushed = queue();
    ASSERT_EQ(flushed["batches"].size(), 3u);
    EXPECT_EQ(flushed["pending"], Json::array());
    EXPECT_EQ(record(flushed["batches"][2])["photos"], Json::array({photo(12)}));
    // Joined over the three batches, the sources equal the original thirteen in order, so no photo
    // was lost, repeated or moved between sheets.
    EXPECT_EQ(laid_out_sources(), queued["pending"]);
    EXPECT_EQ(helper_runs().size(), 3u);
    // With nothing due the queue is only read.
    const auto long_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
    // An old time makes a rewrite visible even if it would put back the same bytes.
    std::filesystem::last_write_time(queue_file(), long_ago);
    ASSERT_TRUE(magnet_queue(true).contains("ok"));
    EXPECT_EQ(helper_runs().size(), 3u);
    EXPECT_EQ(std::filesystem::last_write_time(queue_file()), long_ago);
}

// The queue has to be saved around each helper run. The first sheet stays recorded, the second
// stays in flight, and a later call resumes from there.
TEST_F(MagnetBatches, AHelperFailingOnTheSecondSheetKeepsEveryPhoto) {
    helper_failing_on(2);
    const Json queued = queue_with(13);
    write_file(queue_file(), queued.dump());
    // The helper's own error text is passed on as it is, although the first sheet of this call
    // succeeded.
    EXPECT_EQ(magnet_queue(false), Json({{"error", "boom"}}));
    const Json failed = queue();
    ASSERT_EQ(failed["batches"].size(), 1u);
    ASSERT_NE(failed["inflight"], nullptr);
    const std::string in_flight = failed["inflight"]["id"];
    EXPECT_EQ(
        failed["inflight"]["entries"],
        Json(std::vector<Json>(queued["pending"].begin() + 6, queued["pending"].begin() + 12)));
    EXPECT_EQ(failed["pending"], Json::array({queued["pending"][12]}));
    // A record must not appear for a failed run: a later call takes an existing session.json as
    // proof that the batch is laid out and would skip the helper.
    EXPECT_FALSE(std::filesystem::exists(data() / "booth" / in_flight / "session.json"));

    helper_failing_on(0);
    // Clearing the log leaves only the retry's runs to compare below.
    std::filesystem::remove(runs());
    ASSERT_TRUE(magnet_queue(true).contains("ok"));
    const Json done = queue();
    ASSERT_EQ(done["batches"].size(), 3u);
    // The retry keeps the saved batch id, so it works in the same folder and takes its place as
    // the second batch.
    EXPECT_EQ(done["batches"][1], in_flight);
    EXPECT_EQ(laid_out_sources(), queued["pending"]);
    // The resumed batch runs first and the flushed single photo second. The first sheet, laid out
    // before the failure, is not run again.
    EXPECT_EQ(helper_runs(),
              std::vector<std::string>(
                  {(data() / "booth" / in_flight).string(),
                   (data() / "booth" / done["batches"][2].get<std::string>()).string()}));
}

// Covers a stop between writing a batch's record and noting it in the queue. On the next call the
// record alone completes the batch.
TEST_F(MagnetBatches, ABatchWithARecordIsRecordedWithoutTheHelper) {
    // Seven pending besides the batch in flight lets one call do both jobs: it records the
    // laid-out batch, then cuts a new sheet of six and leaves one. Hence two batches but a single
    // helper run.
    Json queued = queue_with(7);
    // Photo 12 is not among the seven pending, which are photos 0 to 6, so the batch holds a
    // source of its own.
    queued["inflight"] = {{"id", "booth-laid-out"},
                          {"entries", Json::array({entry(photo(12), 0, "booth-a")})}};
    write_file(queue_file(), queued.dump());
    write_file(data() / "booth" / "booth-laid-out" / "session.json",
               R"({"id":"booth-laid-out","products":[{"status":"ready"}]})");
    const Json answer = magnet_queue(false);
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    const Json done = queue();
    ASSERT_EQ(done["batches"].size(), 2u);
    EXPECT_EQ(done["batches"][0], "booth-laid-out");
    EXPECT_EQ(done["pending"].size(), 1u);
    EXPECT_EQ(helper_runs().size(), 1u);
    EXPECT_EQ(answer["ok"]["jobs"][0]["id"], "booth-laid-out");
}

TEST_F(MagnetBatches, UnavailableOriginalsAndTemplateImagesKeepTheBatchInFlight) {
    const std::string assets =
        "Saved magnet template assets must remain in application storage. "
        "Queue data was preserved.";
    const std::string originals =
        "Queued originals must remain in application photo storage. No "
        "pending photo was discarded.";
    // Starts from exactly one full sheet and changes a single value by JSON pointer, so each row
    // has one cause for its refusal.
    const auto with = [this](const std::string& pointer, const Json& value) {
        Json queued = queue_with(6);
        queued[Json::json_pointer(pointer)] = value;
        return queued;
    };
    // Lies inside the photo store but is never written, so it passes for location and fails for
    // existence. That is why its message carries the system's error while the outside paths get
    // the storage message.
    const std::string gone = (data() / "booth-photos" / "gone.jpg").string();
    const struct {
        std::string what;
        Json queue;
        std::string answer;
    } rows[] = {
        {"a deleted photo", with("/pending/3/path", gone),
         "A queued original is unavailable; the pending sheet was preserved: No such file or "
         "directory (os error 2)"},
        {"a photo outside", with("/pending/0/path", outside().string()), originals},
        {"a folder of the store", with("/pending/0/path", (data() / "booth-photos").string()),
         originals},
        {"a deleted background", with("/settings/magnetTemplate/backgroundPath", gone),
         "A saved template asset is unavailable; the pending sheet was preserved: No such file or "
         "directory (os error 2)"},
        {"a layer outside",
         with("/settings/magnetTemplate/layers",
              Json::array({Json{{"assetPath", ""}}, Json{{"assetPath", outside().string()}}})),
         assets},
        {"a background outside",
         with("/settings/magnetTemplate/backgroundPath", outside().string()), assets},
    };
    for (const auto& row : rows) {
        write_file(queue_file(), row.queue.dump());
        EXPECT_EQ(magnet_queue(false), Json({{"error", row.answer}})) << row.what;
        const Json kept = queue();
        // The sheet is cut and saved before its files are checked, so after the refusal all six
        // entries sit in flight and none is pending.
        EXPECT_EQ(kept["inflight"]["entries"], row.queue["pending"]) << row.what;
        EXPECT_EQ(kept["pending"], Json::array()) << row.what;
        const std::string id = kept["inflight"]["id"];
        // Asking again must meet the same refusal with the same batch id; a fresh id for each try
        // would abandon the earlier work folder.
        EXPECT_EQ(magnet_queue(false), Json({{"error", row.answer}})) << row.what;
        EXPECT_EQ(queue()["inflight"]["id"], id) << row.what;
        EXPECT_FALSE(std::filesystem::exists(data() / "booth" / id / "session.json"));
    }
    // The log is never created in any row, so the checks come before the helper is started.
    EXPECT_FALSE(std::filesystem::exists(runs()));
}

// Here the helper exits with success, but its answer has no products array: an array at the top,
// an empty object, or products as an object. Each counts as a failed layout and must not complete
// the batch.
TEST_F(MagnetBatches, AnAnswerWithoutProductsKeepsTheBatchInFlight) {
    for (const char* answer : {"[]", "{}", R"({"products":{}})"}) {
        // Replaces the logging script, so these runs leave no trace in "runs". The answer is
        // printf's format string and must hold no percent sign.
        write_file(bin() / "node", std::string("#!/bin/sh\nprintf '") + answer + "'\n");
        write_file(queue_file(), queue_with(6).dump());
        EXPECT_EQ(magnet_queue(false), Json({{"error", "Windows layout failed."}})) << answer;
        const Json kept = queue();
        EXPECT_EQ(kept["inflight"]["entries"].size(), 6u);
        EXPECT_EQ(kept["batches"], Json::array());
        EXPECT_FALSE(std::filesystem::exists(
            data() / "booth" / kept["inflight"]["id"].get<std::string>() / "session.json"));
    }
}

TEST_F(MagnetBatches, AnEventWithoutAQueueWritesNothing) {
    EXPECT_EQ(magnet_queue(true),
              Json({{"ok", {{"capacity", nullptr}, {"jobs", Json::array()}, {"pending", 0}}}}));
    // Not even the folder for queues is created, so merely asking about an event leaves no trace
    // on disk.
    EXPECT_FALSE(std::filesystem::exists(data() / "magnet-queues"));
    EXPECT_EQ(session->call("booth_magnet_queue", {{"eventId", "a_b"}}),
              Json({{"error", "Invalid event ID"}}));
}

// Sessions accepted into the queue of their event.
class Acceptance : public MagnetBatches {
  protected:
    // A rendered session of `photos` (indices into the store) with its render request.
    void rendered(const std::string& id, const std::vector<int>& photos, Json request = nullptr) {
        // Writes the two files that acceptance reads, the render request and the session record. A
        // null request stands for the default settings. The guest data carries the session id, so
        // a queued entry shows which session it came from.
        Json paths = Json::array();
        for (const int i : photos)
            paths.push_back(photo(i));
        if (request.is_null())
            request = settings();
        request["photos"] = paths;
        write_file(data() / "booth" / id / "input.json", request.dump());
        write_file(data() / "booth" / id / "session.json",
                   Json{{"id", id},
                        {"eventId", "party"},
                        {"guestData", {{"signature", ""}, {"who", id}}},
                        {"photos", paths},
                        {"products", Json::array()}}
                       .dump());
    }
    Json accept(const std::string& id) {
        return session->call("booth_accept_session", {{"sessionId", id}});
    }
};

// Photos are counted once across sessions as well as within one. Photo 2 belongs to both sessions
// and booth-a is accepted twice, yet four entries result.
TEST_F(Acceptance, AcceptingTwiceQueuesThePhotosOnce) {
    rendered("booth-a", {0, 1, 2});
    rendered("booth-b", {2, 3});
    const Json first = accept("booth-a");
    ASSERT_TRUE(first.contains("ok")) << first.dump();
    EXPECT_EQ(first["ok"]["queue"],
              Json({{"capacity", 6}, {"jobs", Json::array()}, {"pending", 3}}));
    EXPECT_EQ(first["ok"]["session"], record("booth-a"));
    EXPECT_EQ(record("booth-a")["accepted"], true);
    // The request is saved whole as the queue's settings, its photo list included.
    Json request = Json::parse(read_file(data() / "booth" / "booth-a" / "input.json"));
    EXPECT_EQ(queue()["settings"], request);
    EXPECT_EQ(queue()["accepted"], Json({{"booth-a", true}}));

    ASSERT_TRUE(accept("booth-a").contains("ok"));
    // A second request that differs only in preset and copies is still compatible with the pending
    // sheet. The null copies show that a null replaces the earlier 2 and is not skipped.
    Json later = settings();
    later["magnetPreset"] = "preset-2";
    later["magnetCopies"] = nullptr;
    rendered("booth-b", {2, 3}, later);
    const Json second = accept("booth-b");
    ASSERT_TRUE(second.contains("ok")) << second.dump();
    const Json queued = queue();
    const Json guest_a = record("booth-a")["guestData"];
    const Json guest_b = record("booth-b")["guestData"];
    // Photo 3 keeps photoIndex 1, its position in booth-b, although photo 2 ahead of it was
    // dropped as a duplicate. The shared photo stays with booth-a, which queued it first.
    EXPECT_EQ(queued["pending"], Json::array({Json{{"guestData", guest_a},
                                                   {"path", photo(0)},
                                                   {"photoIndex", 0},
                                                   {"sessionId", "booth-a"}},
                                              Json{{"guestData", guest_a},
                                                   {"path", photo(1)},
                                                   {"photoIndex", 1},
                                                   {"sessionId", "booth-a"}},
                                              Json{{"guestData", guest_a},
                                                   {"path", photo(2)},
                                                   {"photoIndex", 2},
                                                   {"sessionId", "booth-a"}},
                                              Json{{"guestData", guest_b},
                                                   {"path", photo(3)},
                                                   {"photoIndex", 1},
                                                   {"sessionId", "booth-b"}}}));
    EXPECT_EQ(queued["photoIds"].size(), 4u);
    // The first request stays the sheet's set-up; only the preset and copies follow the latest.
    request["magnetPreset"] = "preset-2";
    request["magnetCopies"] = nullptr;
    EXPECT_EQ(queued["settings"], request);
    EXPECT_FALSE(std::filesystem::exists(runs()));
}

// Five photos wait after the first session and three more make eight, so the second acceptance
// lays out six and leaves two. The sheet takes all of booth-a and the first photo of booth-b.
TEST_F(Acceptance, AFullSheetIsLaidOutAtAcceptance) {
    rendered("booth-a", {0, 1, 2, 3, 4});
    rendered("booth-b", {5, 6, 7});
    ASSERT_TRUE(accept("booth-a").contains("ok"));
    const Json answer = accept("booth-b");
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    EXPECT_EQ(answer["ok"]["queue"]["pending"], 2);
    ASSERT_EQ(answer["ok"]["queue"]["jobs"].size(), 1u);
    EXPECT_EQ(answer["ok"]["queue"]["jobs"][0]["photos"],
              Json::array({photo(0), photo(1), photo(2), photo(3), photo(4), photo(5)}));
    EXPECT_EQ(answer["ok"]["session"]["accepted"], true);
    EXPECT_EQ(helper_runs().size(), 1u);
}

TEST_F(Acceptance, AStripSessionOrAReprintLeavesTheQueueAlone) {
    Json strip = settings();
    strip["mode"] = "booth";
    strip["magnetSheet"] = nullptr;
    rendered("booth-strip", {0, 1}, strip);
    // Keeps the full magnet settings, so reprintOf, added below, is the only thing that holds this
    // session out of the queue.
    rendered("booth-copy", {2});
    Json copy = record("booth-copy");
    copy["reprintOf"] = "booth-strip";
    write_file(data() / "booth" / "booth-copy" / "session.json", copy.dump());
    for (const char* id : {"booth-strip", "booth-copy"}) {
        const Json answer = accept(id);
        ASSERT_TRUE(answer.contains("ok")) << answer.dump();
        EXPECT_EQ(answer["ok"]["queue"],
                  Json({{"capacity", nullptr}, {"jobs", Json::array()}, {"pending", 0}}));
        // Both sessions are still marked accepted; only the queueing is left out.
        EXPECT_EQ(record(id)["accepted"], true);
    }
    EXPECT_FALSE(std::filesystem::exists(queue_file()));
}

TEST_F(Acceptance, RefusalsChangeNeitherSessionNorQueue) {
    const auto request_with = [this](const std::string& pointer, const Json& value) {
        Json request = settings();
        request[Json::json_pointer(pointer)] = value;
        return request;
    };
    // This queue and other_sheet hold pending photos under a different template or machine. Taking
    // on the session's settings would change the sheet on which those photos are to be laid out.
    Json busy = queue_with(2);
    busy["settings"] = request_with("/magnetTemplate/id", "other");
    Json numeric = queue_with(0);
    numeric["settings"] = 3;
    Json other_sheet = queue_with(1);
    other_sheet["settings"]["magnetSheet"]["machine"] = "other";
    const std::string choose = "Choose a magnet machine and paper before accepting photos";
    const std::string finish =
        "Finish the pending magnet sheet before changing its template, machine or paper";
    // Each row breaks one input. Integers outside the range, 0 and 101, are told apart from
    // capacities that are not integers at all: text, 6.0 or a missing sheet get the request to
    // choose a machine and paper.
    const struct {
        std::string what;
        Json request;
        Json session_change;  // keys merged into the session record
        Json queue;           // null: no queue file
        std::string answer;
    } rows[] = {
        {"capacity 0", request_with("/magnetSheet/capacity", 0), nullptr, nullptr,
         "Invalid sheet capacity"},
        {"capacity 101", request_with("/magnetSheet/capacity", 101), nullptr, nullptr,
         "Invalid sheet capacity"},
        {"capacity as text", request_with("/magnetSheet/capacity", "12"), nullptr, nullptr, choose},
        {"capacity 6.0", request_with("/magnetSheet/capacity", 6.0), nullptr, nullptr, choose},
        {"no sheet", request_with("/magnetSheet", nullptr), nullptr, nullptr, choose},
        {"another template while pending", settings(), nullptr, busy, finish},
        {"another machine while pending", settings(), nullptr, other_sheet, finish},
        {"settings that are a number", settings(), nullptr, numeric,
         "Saved magnet queue is invalid. The original file has been preserved for review."},
        {"no event", settings(), {{"eventId", 7}}, nullptr, "Session has no event"},
        {"no photos", settings(), {{"photos", "x"}}, nullptr, "No session photos"},
        {"a photo that is a number",
         settings(),
         {{"photos", Json::array({photo(0), 3})}},
         nullptr,
         "Invalid photo"},
    };
    for (const auto& row : rows) {
        rendered("booth-a", {0, 1}, row.request);
        Json held = record("booth-a");
        // Most rows leave the record alone with a null, which has no keys to merge.
        if (row.session_change.is_object())
            held.update(row.session_change);
        write_file(data() / "booth" / "booth-a" / "session.json", held.dump());
        // The session id and event are the same in each row, so a queue file left by the row
        // before would decide this one.
        std::filesystem::remove(queue_file());
        if (!row.queue.is_null())
            write_file(queue_file(), row.queue.dump());
        EXPECT_EQ(accept("booth-a"), Json({{"error", row.answer}})) << row.what;
        // The bytes must match, so no accepted mark may be written before the queue has been found
        // fit to take the photos.
        EXPECT_EQ(read_file(data() / "booth" / "booth-a" / "session.json"), held.dump())
            << row.what;
        if (row.queue.is_null())
            EXPECT_FALSE(std::filesystem::exists(queue_file())) << row.what;
        else
            EXPECT_EQ(read_file(queue_file()), row.queue.dump()) << row.what;
    }
    // The record still holds the last row's bad photo list, so this answer also shows that a
    // missing request is reported ahead of the photos.
    std::filesystem::remove(data() / "booth" / "booth-a" / "input.json");
    EXPECT_EQ(accept("booth-a"), Json({{"error", "No such file or directory (os error 2)"}}));
    EXPECT_EQ(accept("booth_a"), Json({{"error", "Invalid session ID"}}));
}

// A damaged queue stops acceptance at a magnet or strip session and the queue's own command, and
// the file keeps its bytes and its modification time.
TEST_F(Acceptance, ADamagedQueueIsNeverRewritten) {
    Json strip = settings();
    strip["mode"] = "booth";
    rendered("booth-strip", {0}, strip);
    rendered("booth-a", {1});
    // 30 is one past the highest index that queue_with() can produce.
    Json thirty = queue_with(1);
    thirty["pending"][0]["photoIndex"] = 30;
    Json no_geometry = queue_with(1);
    no_geometry["settings"] = nullptr;
    // A batch in flight with no entries has nothing to lay out, and is refused rather than
    // dropped.
    Json empty_inflight = queue_with(0);
    empty_inflight["inflight"] = {{"id", "booth-b"}, {"entries", Json::array()}};
    // Half of a valid queue is broken JSON. Its message ends in a colon followed by the parser's
    // detail, which is why the answers are compared by their beginning.
    const std::string whole = queue_with(2).dump();
    const struct {
        std::string text;
        std::string answer;
    } rows[] = {
        {whole.substr(0, whole.size() / 2),
         "Saved magnet queue cannot be read; the file was preserved: "},
        {thirty.dump(), "A saved magnet source is invalid. Queue data was preserved for review."},
        {no_geometry.dump(),
         "Saved magnet sheet geometry is missing. Original photos and queue data were preserved."},
        {empty_inflight.dump(),
         "Saved in-flight magnet sheet is invalid. No photos were removed or resubmitted."},
    };
    const auto long_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
    for (const auto& row : rows) {
        write_file(queue_file(), row.text);
        std::filesystem::last_write_time(queue_file(), long_ago);
        // The three calls run in the order written, before the loop body, all against the same
        // damaged file. A change made by any of them would therefore show in the checks after the
        // loop.
        for (const Json& answer : {accept("booth-strip"), accept("booth-a"), magnet_queue(true)}) {
            ASSERT_TRUE(answer.contains("error")) << answer.dump();
            EXPECT_TRUE(answer["error"].get<std::string>().starts_with(row.answer))
                << answer.dump();
        }
        EXPECT_EQ(read_file(queue_file()), row.text);
        EXPECT_EQ(std::filesystem::last_write_time(queue_file()), long_ago);
    }
    // Even the strip session, which adds nothing to the queue, is not marked accepted while the
    // queue of its event is damaged.
    EXPECT_FALSE(record("booth-strip").contains("accepted"));
    EXPECT_FALSE(record("booth-a").contains("accepted"));
    EXPECT_FALSE(std::filesystem::exists(runs()));
}

}  // namespace
