// Magnet sheets laid out by the real rendering helper through the test host: thirteen photos of
// three rendered and accepted sessions make two full sheets and, with a flush, a third; each sheet
// is one page with a place for every photo; one guest's undecodable signature or cut frame does not
// stop the event's sheets; a host killed while the second sheet is laid out lays that same sheet
// out once at the next call.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "booth/support_frames.hpp"
#include "booth/support_helper_process.hpp"
#include "booth/support_library.hpp"
#include "booth/support_page_raster.hpp"
#include "platform/png_codec.hpp"
#include "support/file_content.hpp"
#include "support/run_program.hpp"
#include "support/temp_folder.hpp"

namespace {

using booth_test::Json;
using booth_test::Rgb;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing_support::read_file;
using testing_support::write_file;

// Gives all four bytes of every pixel the same value. The width is widened to size_t before the
// multiplication, so the byte count is computed in that type: 3000 by 2000 pixels need 24,000,000
// bytes.
std::string png_of(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> bgra(std::size_t{width} * height * 4, 0x70);
    const auto png = platform::png_encode_bgra(bgra, width, height, {}).value();
    return {png.begin(), png.end()};
}

// The photo covers y 2 to 32 and the survey layer y 36 to 46 of a 50 mm square. The survey layer
// puts the guest's answer on the sheet as text, which lets the first test look for it with
// pdftotext.
Json magnet_template() {
    return {{"id", "magnet"},
            {"kind", "magnet"},
            {"width", 50},
            {"height", 50},
            {"backgroundPath", ""},
            {"slots", {{{"x", 2}, {"y", 2}, {"width", 46}, {"height", 30}, {"photoIndex", 0}}}},
            {"layers",
             {{{"id", "name"},
               {"type", "survey"},
               {"x", 2},
               {"y", 36},
               {"width", 46},
               {"height", 10},
               {"fontSize", 8}}}}};
}

Json strip_template() {
    return {{"id", "strip"},
            {"kind", "booth"},
            {"width", 50.8},
            {"height", 152.4},
            {"slots", {{{"x", 3}, {"y", 3}, {"width", 44.8}, {"height", 45}, {"photoIndex", 0}}}}};
}

// The pid of the helper laying out in `folder`, or 0.
int helper_in(const std::filesystem::path& folder) {
    // The whole path must match, so a helper working for another batch, such as the first sheet's,
    // is not taken for this one.
    return booth_test::helper_working_in(
        [&folder](const std::string& work) { return work == folder.string(); });
}

// Paths and readers for one data folder. The folder belongs to the fixture and not to a host, so a
// second host started in the same test goes on from the queue file and batches the first one left.
class MagnetSheets : public ::testing::Test {
  protected:
    std::filesystem::path data() const { return home.path() / "data"; }
    std::filesystem::path queue_file() const { return data() / "magnet-queues" / "party.json"; }
    std::filesystem::path batch_folder(const std::string& id) const {
        return data() / "booth" / id;
    }
    std::string photo(int i) const {
        return (data() / "booth-photos" / "capture-1" / (std::to_string(i) + ".png")).string();
    }
    Json queue() const { return Json::parse(read_file(queue_file())); }
    Json record(const std::string& id) const {
        return Json::parse(read_file(batch_folder(id) / "session.json"));
    }
    std::vector<std::string> arguments() const { return {"--data-dir", data().string()}; }
    Json call(testing_support::TestHost& host, const std::string& command, const Json& arguments) {
        return booth_test::answer_of(host, booth_test::request_line(command, arguments));
    }
    // Sessions and sheets lie side by side under "booth". A folder counts as a sheet only when it
    // holds magnets.pdf and no photo-booth.pdf, which keeps sessions rendered in mode "both" out
    // of the number.
    std::size_t laid_out_sheets() const {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(data() / "booth"))
            count += std::filesystem::exists(entry.path() / "magnets.pdf") &&
                             !std::filesystem::exists(entry.path() / "photo-booth.pdf")
                         ? 1
                         : 0;
        return count;
    }

    testing_support::TempFolder home;
};

// With capacity 6 the sessions of 5, 4 and 4 photos cross the sheet border twice. 5 photos wait; 5
// + 4 = 9 fill one sheet and leave 3; 3 + 4 = 7 fill another and leave 1, which only the flush
// lays out.
TEST_F(MagnetSheets, ThirteenPhotosOfThreeSessionsFillTwoSheetsAndAFlushedThird) {
    const std::string small = png_of(120, 80);
    for (int i = 0; i < 13; ++i)
        write_file(photo(i), small);
    testing_support::TestHost host(arguments(), home.path());
    const std::vector<std::vector<int>> sessions{{0, 1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    const std::vector<std::size_t> pending_after{5, 3, 1};
    const std::vector<std::size_t> sheets_after{0, 1, 2};
    // Collects the queue entries in the order of acceptance, to be compared at the end with what
    // the three sheets hold.
    Json accepted = Json::array();
    for (std::size_t s = 0; s < sessions.size(); ++s) {
        Json photos = Json::array();
        for (const int i : sessions[s])
            photos.push_back(photo(i));
        const std::string guest = "Guest" + std::to_string(s + 1);
        const Json settings{
            {"photos", photos},
            {"eventId", "party"},
            {"eventName", "Party"},
            {"mode", "both"},
            {"guestData", {{"answers", {{{"question", "Name"}, {"value", guest}}}}}},
            {"boothTemplate", strip_template()},
            {"magnetTemplate", magnet_template()},
            {"magnetSheet", {{"capacity", 6}}},
            {"magnetPreset", "magnet-preset"},
            {"magnetCopies", 1}};
        const Json rendered = call(host, "booth_render", {{"settings", settings}});
        ASSERT_TRUE(rendered.contains("ok")) << rendered.dump();
        const std::string id = rendered["ok"]["id"];
        const Json answer = call(host, "booth_accept_session", {{"sessionId", id}});
        ASSERT_TRUE(answer.contains("ok")) << answer.dump();
        EXPECT_EQ(answer["ok"]["queue"]["pending"], pending_after[s]);
        EXPECT_EQ(answer["ok"]["queue"]["jobs"].size(), sheets_after[s]);
        // photoIndex counts within the session, not over all files: photo 5 is index 0 of the
        // second session. The sheets must carry the same four keys, guest data included.
        for (std::size_t i = 0; i < sessions[s].size(); ++i)
            accepted.push_back({{"guestData", settings["guestData"]},
                                {"path", photo(sessions[s][i])},
                                {"photoIndex", i},
                                {"sessionId", id}});
        // Accepting again queues nothing more.
        EXPECT_EQ(call(host, "booth_accept_session", {{"sessionId", id}})["ok"]["queue"],
                  answer["ok"]["queue"]);
    }
    // One photo is far below the capacity of 6, so without the flush it would stay pending.
    const Json flushed = call(host, "booth_magnet_queue", {{"eventId", "party"}, {"flush", true}});
    ASSERT_TRUE(flushed.contains("ok")) << flushed.dump();
    EXPECT_EQ(flushed["ok"]["pending"], 0);
    ASSERT_EQ(flushed["ok"]["jobs"].size(), 3u);

    Json sources = Json::array();
    const Json final_queue = queue();
    const std::vector<std::size_t> sizes{6, 6, 1};
    // The queue file gives the order of the batches, and the answer's jobs must follow it, each
    // equal to the record stored in its batch folder.
    for (std::size_t b = 0; b < 3; ++b) {
        const std::string id = final_queue["batches"][b];
        const Json batch = record(id);
        EXPECT_EQ(batch, flushed["ok"]["jobs"][b]);
        ASSERT_EQ(batch["sourcePhotos"].size(), sizes[b]);
        for (const Json& source : batch["sourcePhotos"])
            sources.push_back(source);
        const Json& product = batch["products"][0];
        EXPECT_EQ(product["status"], "ready");
        EXPECT_EQ(product["pages"], 1);
        EXPECT_EQ(product["assignedPresetId"], "magnet-preset");
        EXPECT_EQ(product["filePath"], (batch_folder(id) / "magnets.pdf").string());
        // The sheet is one page whose places carry the answers of their own guests.
        const testing_support::ProgramRun text =
            testing_support::run_program({"pdftotext", product["filePath"], "-"});
        ASSERT_EQ(text.exit_code, 0);
        // pdftotext ends each page with a form feed, so the number of form feeds is the number of
        // pages.
        EXPECT_EQ(std::count(text.output.begin(), text.output.end(), '\f'), 1) << text.output;
        // A sheet can mix sessions: the first one holds five photos of Guest1 and one of Guest2.
        // Each source's own answer is therefore looked up, not one name per sheet.
        for (const Json& source : batch["sourcePhotos"]) {
            const std::string answer = source["guestData"]["answers"][0]["value"];
            EXPECT_NE(text.output.find(answer), std::string::npos) << text.output;
        }
    }
    // Compares contents and order over all sheets together, so a photo that is lost, doubled or
    // moved at a sheet border shows up here.
    EXPECT_EQ(sources, accepted);
    EXPECT_EQ(laid_out_sheets(), 3u);
    // With nothing pending, another call must give the same answer and leave the number of sheets
    // at three.
    EXPECT_EQ(call(host, "booth_magnet_queue", {{"eventId", "party"}}), flushed);
    EXPECT_EQ(laid_out_sheets(), 3u);
}

// Guests at a magnet event, each with one photo taken through the booth's camera.
class MagnetGuests {
  public:
    // The host is started in the initializer list, and the event library is written afterwards,
    // before the first request goes out. The host's arguments already use data(), which needs
    // home_ to be built.
    MagnetGuests() : host_({"--data-dir", data().string()}, home_.path()) {
        write_file(
            data() / "event-library.json",
            Json{{"events", {{{"id", "party"}, {"name", "Party"}}}}, {"templates", Json::array()}}
                .dump());
    }
    std::filesystem::path data() const { return home_.path() / "data"; }
    Json call(const std::string& command, const Json& arguments) {
        return booth_test::answer_of(host_, booth_test::request_line(command, arguments));
    }
    // Captures the frame, renders the session with its magnets deferred to the sheet and accepts
    // it: the acceptance's answer.
    Json accept(const std::string& frame, const Json& guest, const Json& magnet, int capacity) {
        // The frame goes through the capture command, so the photo paths and the session id used
        // below come from the host's answer and not from the test.
        const Json captured = call(
            "booth_save_capture",
            {{"eventId", "party"}, {"frames", {booth_test::base64(frame)}}, {"guestData", guest}});
        // A refused step hands its answer back unchanged. The caller then finds no "ok" and can
        // print the error of the step that failed.
        if (!captured.contains("ok"))
            return captured;
        const Json& capture = captured["ok"]["session"];
        // captureSessionId ties the rendering to the capture. That is why the acceptance below can
        // use the capture's id.
        const Json settings{{"photos", capture["photos"]},
                            {"captureSessionId", capture["id"]},
                            {"eventId", "party"},
                            {"eventName", "Party"},
                            {"mode", "magnets"},
                            {"deferMagnets", true},
                            {"guestData", guest},
                            {"magnetTemplate", magnet},
                            {"magnetSheet", {{"capacity", capacity}}}};
        const Json rendered = call("booth_render", {{"settings", settings}});
        if (!rendered.contains("ok"))
            return rendered;
        // The session's magnets go to the sheet only.
        EXPECT_EQ(rendered["ok"]["products"], Json::array());
        return call("booth_accept_session", {{"sessionId", capture["id"]}});
    }
    Json queue() const { return Json::parse(read_file(data() / "magnet-queues" / "party.json")); }
    // Reads the queue file anew on each call, so it sees the batches of the latest acceptance. The
    // tests check the number of batches before they ask for number b.
    Json batch(std::size_t b) const {
        const std::string id = queue()["batches"][b];
        return Json::parse(read_file(data() / "booth" / id / "session.json"));
    }

  private:
    // The folder must be declared before the host: members are built in this order and destroyed
    // in reverse, so the host gets an existing path and ends before its folder object does.
    testing_support::TempFolder home_;
    testing_support::TestHost host_;
};

// A 30 × 30 mm magnet whose photo fills it, or with room for a signature below the photo.
Json square_magnet(bool with_signature) {
    // With a signature the photo ends at y 20 and the signature box covers x 5 to 25 and y 22 to
    // 28. The middle of that box, (15, 25), is the point the damage test samples.
    Json magnet{{"id", "magnet"},
                {"kind", "magnet"},
                {"width", 30},
                {"height", 30},
                {"slots",
                 {{{"x", 0},
                   {"y", 0},
                   {"width", 30},
                   {"height", with_signature ? 20 : 30},
                   {"photoIndex", 0}}}},
                {"layers", Json::array()}};
    if (with_signature)
        magnet["layers"].push_back({{"id", "signed"},
                                    {"type", "signature"},
                                    {"x", 5},
                                    {"y", 22},
                                    {"width", 20},
                                    {"height", 6},
                                    {"rotation", 0}});
    return magnet;
}

// One grey per guest: 30, 75, 120, 165, 210. Neighbours are 45 apart while the tests allow a
// difference of 8, so a shade identifies its guest. Guest 5 would reach 255; higher numbers wrap
// round in the byte.
unsigned char shade_of(std::size_t guest) {
    return static_cast<unsigned char>(30 + 45 * guest);
}

// Where the middle of a place's photo lies on a sheet of `capacity` places, in mm.
std::pair<double, double> place_centre(std::size_t place, int capacity, double photo_height) {
    // Places run row by row on a grid of ceil(sqrt(capacity)) columns. Capacity 6 gives 3 columns,
    // so place 4 is column 1, row 1, and a 30 mm photo there has its middle at (45, 45).
    const int columns = static_cast<int>(std::ceil(std::sqrt(capacity)));
    // The height is halved from the top edge of the place, where the photo begins, so a smaller
    // height than the real one gives a point nearer the top.
    return {30.0 * (place % columns) + 15, 30.0 * (place / columns) + photo_height / 2};
}

TEST(MagnetSheet, FourGuestsOnASheetOfCapacityNAreOnePageOfNPlaces) {
    struct Row {
        int capacity;
        bool flush;
        std::size_t batches;
        std::vector<std::size_t> photos_per_batch;
    };
    // Capacity 1 makes a sheet of every acceptance, and capacity 4 is filled by the fourth guest.
    // Four photos do not fill capacity 6, so that row needs the flush.
    const std::vector<Row> rows{{1, false, 4, {1, 1, 1, 1}}, {4, false, 1, {4}}, {6, true, 1, {4}}};
    for (const Row& row : rows) {
        // Each row has its own host and data folder; otherwise the batches of one capacity would
        // be counted in the next.
        MagnetGuests guests;
        for (std::size_t g = 0; g < 4; ++g) {
            const Json accepted = guests.accept(booth_test::small_jpeg(120, 120, shade_of(g)),
                                                nullptr, square_magnet(false), row.capacity);
            ASSERT_TRUE(accepted.contains("ok")) << row.capacity << ": " << accepted.dump();
        }
        if (row.flush) {
            const Json flushed =
                guests.call("booth_magnet_queue", {{"eventId", "party"}, {"flush", true}});
            ASSERT_TRUE(flushed.contains("ok")) << flushed.dump();
        }
        const Json queue = guests.queue();
        ASSERT_EQ(queue["batches"].size(), row.batches) << row.capacity;
        EXPECT_EQ(queue["pending"], Json::array()) << row.capacity;
        // Runs on across the batches, since the sheets take the guests in the order of acceptance.
        // With capacity 1, batch 2 shows guest 2 at place 0.
        std::size_t guest = 0;
        for (std::size_t b = 0; b < row.batches; ++b) {
            const Json batch = guests.batch(b);
            ASSERT_EQ(batch["products"].size(), 1u) << row.capacity;
            const Json& sheet = batch["products"][0];
            EXPECT_EQ(sheet["label"], "Magnets");
            EXPECT_EQ(sheet["pages"], 1) << row.capacity;
            const std::string pdf = sheet["filePath"];
            // The line break in the expected text ends the number, so a count such as 10 does not
            // match.
            const testing_support::ProgramRun info = testing_support::run_program({"pdfinfo", pdf});
            EXPECT_NE(info.output.find("Pages:           1\n"), std::string::npos) << info.output;
            const booth_test::Raster page = booth_test::page_raster(pdf, 1, 50);
            ASSERT_GT(page.width, 0);
            // The page is sized by the capacity, not by the photos present. Capacity 6 gives 3
            // columns and (6 + 2) / 3 = 2 rows, so 90 by 60 mm although only four places are used.
            const int columns = static_cast<int>(std::ceil(std::sqrt(row.capacity)));
            const int rows_of_places = (row.capacity + columns - 1) / columns;
            EXPECT_NEAR(page.width / page.pixels_per_mm, 30.0 * columns, 1) << row.capacity;
            EXPECT_NEAR(page.height / page.pixels_per_mm, 30.0 * rows_of_places, 1) << row.capacity;
            for (std::size_t place = 0; place < row.photos_per_batch[b]; ++place, ++guest) {
                const auto [x, y] = place_centre(place, row.capacity, 30);
                const int shade = shade_of(guest);
                EXPECT_TRUE(booth_test::near(page.at_mm(x, y), {shade, shade, shade}, 8))
                    << "capacity " << row.capacity << ", place " << place << ": "
                    << page.at_mm(x, y);
            }
        }
        // The photo counts of a row must add up to the four guests; a smaller sum would leave some
        // of them unchecked.
        EXPECT_EQ(guest, 4u);
    }
}

// A JPEG cut inside its scan and closed again with an end marker: it passes the frame checks.
std::string cut_frame(const std::string& jpeg) {
    // FF DA opens the scan and FF D9 ends the picture. With 1000 bytes and the scan at 600, the
    // first 800 are kept and the end marker follows. The headers stay whole; only picture data is
    // lost. The input must contain the scan marker.
    const std::size_t scan = jpeg.find("\xFF\xDA");
    return jpeg.substr(0, scan + (jpeg.size() - scan) / 2) + "\xFF\xD9";
}

TEST(MagnetSheet, OneGuestsDamagedSignatureOrFrameDoesNotStopTheSheets) {
    // Every byte of the 8 by 8 picture is zero, and the test expects its box to print black, well
    // apart from the white of an empty box.
    const std::string ink = [] {
        std::vector<std::uint8_t> black(8 * 8 * 4, 0);
        const auto png = platform::png_encode_bgra(black, 8, 8, {}).value();
        return booth_test::base64(std::string(png.begin(), png.end()));
    }();
    const Json signed_guest{{"signature", "data:image/png;base64," + ink}};
    struct Row {
        std::string what;
        Json second_guest;
        bool second_frame_cut;
    };
    // Only guest 1 is damaged, in one way per row. In the cut frame row that guest has the good
    // signature, so the signature must still print beside the damaged photo.
    const std::vector<Row> rows{
        {"an undecodable signature", {{"signature", "data:image/png;base64,AAAA"}}, false},
        {"a cut frame", signed_guest, true},
    };
    for (const Row& row : rows) {
        MagnetGuests guests;
        std::vector<std::string> photos;
        // Capacity 2 lays out a sheet after guests 1 and 3, and the flush takes guest 4 alone,
        // which makes three batches. The damaged guest 1 shares the first sheet with guest 0.
        for (std::size_t g = 0; g < 5; ++g) {
            const std::string jpeg = booth_test::small_jpeg(240, 240, shade_of(g));
            const bool second = g == 1;
            const Json accepted =
                guests.accept(second && row.second_frame_cut ? cut_frame(jpeg) : jpeg,
                              second ? row.second_guest : signed_guest, square_magnet(true), 2);
            // Every acceptance answers its queue summary, the sheet of the second guest included.
            ASSERT_TRUE(accepted.contains("ok"))
                << row.what << ", guest " << g << ": " << accepted.dump();
            EXPECT_TRUE(accepted["ok"]["queue"].contains("pending")) << accepted.dump();
            photos.push_back(accepted["ok"]["session"]["photos"][0]);
        }
        const Json flushed =
            guests.call("booth_magnet_queue", {{"eventId", "party"}, {"flush", true}});
        ASSERT_TRUE(flushed.contains("ok")) << row.what << ": " << flushed.dump();
        const Json queue = guests.queue();
        EXPECT_EQ(queue["pending"], Json::array()) << row.what;
        // No sheet may be left in flight: the damaged guest's sheet has to be finished like the
        // others, not set aside.
        EXPECT_EQ(queue["inflight"], nullptr) << row.what;
        ASSERT_EQ(queue["batches"].size(), 3u) << row.what;
        std::vector<std::string> laid_out;
        for (std::size_t b = 0; b < 3; ++b) {
            const Json batch = guests.batch(b);
            const booth_test::Raster page =
                booth_test::page_raster(batch["products"][0]["filePath"].get<std::string>(), 1);
            ASSERT_GT(page.width, 0) << row.what;
            for (std::size_t place = 0; place < batch["photos"].size(); ++place) {
                // The photos already seen give the guest's number, because places are filled in
                // the order of acceptance. At batch 1, place 0, two have been seen, so this is
                // guest 2.
                const std::size_t guest = laid_out.size();
                laid_out.push_back(batch["photos"][place]);
                // The photo's top part: a cut frame shows what it holds.
                const auto [x, y] = place_centre(place, 2, 8);
                // The height of 8 passed above puts the sample 4 mm below the top of a 20 mm
                // photo. That lies in the part which the first half of the scan still describes.
                const int shade = shade_of(guest);
                EXPECT_TRUE(booth_test::near(page.at_mm(x, y), {shade, shade, shade}, 8))
                    << row.what << ", guest " << guest << ": " << page.at_mm(x, y);
                // The one place without a signature is guest 1 in the first row.
                const bool signed_place = guest != 1 || row.second_frame_cut;
                // x is the middle of the place, 15 or 45 mm, and y 25 is the middle of the
                // signature box. Capacity 2 gives a single row, so y needs no row offset.
                const Rgb signature = page.at_mm(30.0 * place + 15, 25);
                EXPECT_EQ(booth_test::near(signature, {0, 0, 0}, 8), signed_place)
                    << row.what << ", guest " << guest << ": " << signature;
                // Not being black is too weak a check: an undecodable signature must leave the box
                // white.
                if (!signed_place) {
                    EXPECT_TRUE(booth_test::near(signature, {255, 255, 255}, 8)) << signature;
                }
            }
        }
        // Each photo appears once and in the order of acceptance, the damaged one included.
        EXPECT_EQ(laid_out, photos) << row.what;
    }
}

TEST_F(MagnetSheets, AHostKilledDuringTheSecondSheetLaysItOutOnceAfterwards) {
    // Large enough that the second sheet's layout is still running when the host is killed.
    const std::string large = png_of(3000, 2000);
    // The queue is written straight to its file, without captures or acceptances. Twelve entries
    // at capacity 6 are exactly two sheets, one for each session id: photo 7 is index 1 of
    // booth-guest-1.
    Json pending = Json::array();
    for (int i = 0; i < 12; ++i) {
        write_file(photo(i), large);
        pending.push_back({{"guestData", nullptr},
                           {"path", photo(i)},
                           {"photoIndex", i % 6},
                           {"sessionId", "booth-guest-" + std::to_string(i / 6)}});
    }
    write_file(queue_file(), Json{{"accepted", Json::object()},
                                  {"batches", Json::array()},
                                  {"inflight", nullptr},
                                  {"pending", pending},
                                  {"photoIds", Json::object()},
                                  {"settings",
                                   {{"eventName", "Party"},
                                    {"magnetSheet", {{"capacity", 6}}},
                                    {"magnetTemplate", magnet_template()}}}}
                                 .dump());
    // Declared outside the block because the id is compared after the first host is gone.
    std::string second;
    {
        testing_support::TestHost host(arguments(), home.path());
        // The request does not return until it is answered, so it runs on its own thread while
        // this one watches the queue file.
        auto answer = std::async(std::launch::async, [&host] {
            return host.request(R"({"cmd":"booth_magnet_queue","args":{"eventId":"party"}})");
        });
        // Limits the wait, so that a helper that never appears fails the test instead of hanging
        // it.
        const auto deadline = Clock::now() + 120s;
        int pid = 0;
        while (pid == 0 && Clock::now() < deadline) {
            // The file is read while the host works on it. Json::parse throws on a half-written
            // text, so this loop relies on finding the file whole at every read.
            const Json now = queue();
            // One finished batch together with an object in flight means that the second sheet is
            // under way. Its id is in the queue file before the sheet is done, and it names the
            // folder the helper works in.
            if (now["batches"].size() == 1 && now["inflight"].is_object()) {
                second = now["inflight"]["id"];
                pid = helper_in(batch_folder(second));
            }
            // The id can be visible before the helper runs. The pid is then still 0 and the loop
            // looks again.
            if (pid == 0)
                std::this_thread::sleep_for(2ms);
        }
        ASSERT_NE(pid, 0) << "the second sheet's helper was never seen";
        host.kill_hard();
        // Waits for the request thread, which holds a reference to the host. What it answers does
        // not matter after the kill.
        answer.get();
    }
    // The state a restart has to cope with: the first batch is kept, the second id is still in
    // flight and its folder has no session.json.
    const Json killed = queue();
    ASSERT_EQ(killed["batches"].size(), 1u);
    EXPECT_EQ(killed["inflight"]["id"], second);
    EXPECT_FALSE(std::filesystem::exists(batch_folder(second) / "session.json"));

    testing_support::TestHost again(arguments(), home.path());
    const Json answer = call(again, "booth_magnet_queue", {{"eventId", "party"}});
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    const Json done = queue();
    ASSERT_EQ(done["batches"].size(), 2u);
    // The interrupted sheet is finished under its old id. A new id would leave two folders for the
    // same six photos.
    EXPECT_EQ(done["batches"][1], second);
    EXPECT_EQ(done["inflight"], nullptr);
    EXPECT_EQ(done["pending"], Json::array());
    // The second sheet holds entries 6 to 11 in their old order, so none was lost or taken twice.
    EXPECT_EQ(record(second)["sourcePhotos"],
              Json(std::vector<Json>(pending.begin() + 6, pending.end())));
    EXPECT_EQ(laid_out_sheets(), 2u);
    // Counts every entry under "booth", while laid_out_sheets sees only those with a PDF. A
    // leftover folder without a sheet would be found here.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data() / "booth"),
                            std::filesystem::directory_iterator()),
              2);
}

}  // namespace
