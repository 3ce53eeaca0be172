// booth_save_capture through the test host: frames for the selected event become the capture
// folder's photos and a capture session; every refusal leaves "booth-photos" as it was. The filter
// reader and the capabilities answer beside it.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "booth/support_frames.hpp"
#include "booth/support_library.hpp"
#include "support/file_content.hpp"

namespace {

using booth_test::base64;
using booth_test::Json;
using testing_support::read_file;

// Wraps a list of events as the library file that the fixture seeds into the data folder. From
// there Capture::save sends Base64 frames to the host, and the tests follow them to the photo
// files, the session record and the listing. Refusals are judged by comparing the store with a
// snapshot taken beforehand, so the seeded "earlier" folder must survive them as well. The last
// test uses a host without the fixture's library.
Json library_with(const Json& events) {
    return {{"events", events}, {"templates", Json::array()}};
}

class Capture : public ::testing::Test {
  protected:
    Capture()
        : session({.dialog_answers = std::nullopt, .seed = [](const std::filesystem::path& data) {
                       // The archived "wedding" stands before the active one, so a lookup that
                       // stopped at the first matching id would find the wrong event. "old" exists
                       // only in archived form and has to be refused.
                       testing_support::write_file(
                           data / "event-library.json",
                           library_with(
                               {{{"id", "old"}, {"name", "Archived"}, {"archived", true}},
                                {{"id", "wedding"}, {"name", "Archived twin"}, {"archived", true}},
                                {{"id", "wedding"}, {"name", "Wedding"}, {"archived", false}}})
                               .dump());
                       // An existing capture gives the store some content, so the refusal test
                       // would notice a deletion or a change as well as an addition.
                       std::filesystem::create_directories(data / "booth-photos" / "earlier");
                       testing_support::write_file(data / "booth-photos" / "earlier" / "a.jpg",
                                                   "kept");
                   }}) {}

    std::filesystem::path store() const { return session.data() / "booth-photos"; }
    Json save(const std::string& event, const std::vector<std::string>& frames,
              const Json& guest = nullptr) {
        Json arguments{{"eventId", event}, {"frames", frames}};
        // Without guest data the key is left out altogether instead of being sent as null.
        if (!guest.is_null())
            arguments["guestData"] = guest;
        return session.call("booth_save_capture", arguments);
    }

    testing_support::HostSession session;
};

TEST_F(Capture, TwoFramesBecomeACaptureSessionOfTheActiveEvent) {
    // The two pictures are made with different arguments, so the byte comparison below would
    // notice photos saved in the wrong order.
    const std::vector<std::string> jpegs{booth_test::small_jpeg(64, 48, 40),
                                         booth_test::small_jpeg(48, 64, 200)};
    const Json guest{{"answers", {{{"question", "Name?"}, {"value", "Ann"}}}}};
    const Json answer = save("wedding", {base64(jpegs[0]), base64(jpegs[1])}, guest);
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    const Json& record = answer["ok"]["session"];
    const std::string id = record["id"];
    // regex_match has to cover the whole id: the prefix and three groups of lower-case hexadecimal
    // digits, with nothing before or after.
    EXPECT_TRUE(std::regex_match(id, std::regex("booth-[0-9a-f]+-[0-9a-f]+-[0-9a-f]+")));
    const auto folder = store() / id;
    for (std::size_t n = 0; n < jpegs.size(); ++n) {
        // File names count from 1 and the JSON arrays from 0, so frame 0 is "photo-1.jpg".
        const auto photo = folder / ("photo-" + std::to_string(n + 1) + ".jpg");
        EXPECT_EQ(read_file(photo), jpegs[n]);
        EXPECT_EQ(answer["ok"]["photos"][n], Json({{"path", photo.string()}}));
        EXPECT_EQ(record["photos"][n], photo.string());
    }
    EXPECT_EQ(record["rootSessionId"], id);
    EXPECT_EQ(record["eventId"], "wedding");
    EXPECT_EQ(record["eventName"], "Wedding");  // the archived twin does not shadow it
    EXPECT_EQ(record["guestData"], guest);
    EXPECT_EQ(record["captureOnly"], true);
    EXPECT_EQ(record["products"], Json::array());
    EXPECT_EQ(record["media"], Json::array());
    EXPECT_TRUE(record["createdAt"].is_number_unsigned());
    // The file must hold the same compact text as the answered record, byte for byte, so an extra
    // field or other spacing would fail here.
    EXPECT_EQ(read_file(session.data() / "booth" / id / "session.json"), record.dump());
    Json listed = record;
    listed["shares"] = nullptr;  // the listing shows the key of a record without shares
    EXPECT_EQ(session.call("booth_sessions", Json::object()), Json({{"ok", {listed}}}));
}

TEST_F(Capture, RefusedBatchesWriteNothing) {
    const std::string frame = base64(booth_test::marked_frame(10));
    // 12,582,912 is 12 × 1024 × 1024 and divides by three, so its Base64 takes exactly 16,777,216
    // characters without padding. One byte more needs another group of four, 16,777,220 in all.
    const std::string largest = base64(booth_test::marked_frame(12'582'912));
    const std::string one_more = base64(booth_test::marked_frame(12'582'913));
    const std::string png = base64("\x89PNG\r\n\x1a\n rest of a picture");
    const std::string bad_jpeg = "\xFF\xD8\xFF\x00";
    // "/9j/AA==" with its unused bits set is the same bytes, but not in canonical form.
    const std::string non_canonical = "/9j/AB==";
    const std::string before = base64(booth_test::marked_frame(5));
    // The snapshot is taken before the first request, and the valid batches run only after the
    // refusals, since they add folders to the store.
    const auto unchanged = booth_test::tree_of(store());
    // Several rows put a good frame in front of a bad one: a batch is taken as a whole, so the
    // good frame must not be written either.
    const struct {
        std::string event;
        std::vector<std::string> frames;
        std::string message;
    } refusals[] = {
        {"wedding", std::vector<std::string>(31, frame), "Capture 1–30 photos."},
        {"wedding", {}, "Capture 1–30 photos."},
        {"wedding", {frame, one_more}, "Photo exceeds the 12 MB limit."},
        {"wedding", {frame, png}, "Expected a JPEG camera frame, up to 12 MB."},
        {"wedding", {base64(bad_jpeg)}, "Expected a JPEG camera frame, up to 12 MB."},
        {"wedding", {base64("\xFF\xD9")}, "Expected a JPEG camera frame, up to 12 MB."},
        {"wedding", {frame, non_canonical}, "Invalid photo encoding."},
        {"wedding", {frame + "\n"}, "Invalid photo encoding."},
        {"old", {frame}, "Save an active event before capturing photos."},
        {"nobody", {frame}, "Save an active event before capturing photos."},
        {"wedding", {frame}, "Invalid guest answers"},
    };
    for (const auto& row : refusals) {
        // Only the row that expects this message gets guest data, with 21 answers where 20 are
        // allowed. The other rows pass null, which save leaves out, so their refusal comes from
        // the event or the frames.
        const Json guest =
            row.message == "Invalid guest answers"
                ? Json{{"answers", std::vector<Json>(21, {{"question", "q"}, {"value", "v"}})}}
                : Json();
        const Json answer = save(row.event, row.frames, guest);
        EXPECT_EQ(answer, Json({{"error", row.message}})) << row.message;
        EXPECT_EQ(booth_test::tree_of(store()), unchanged) << row.message;
        // Session records live outside the store, so the comparison of the store alone would miss
        // one written for a refused batch.
        EXPECT_FALSE(std::filesystem::exists(session.data() / "booth")) << row.message;
    }
    // These are the accepted ends of both limits: 30 small frames in one batch, then a single
    // frame of the largest size.
    for (const auto& frames : {std::vector<std::string>(30, before), {largest}}) {
        const Json answer = save("wedding", frames);
        ASSERT_TRUE(answer.contains("ok")) << answer.dump().substr(0, 200);
        EXPECT_EQ(answer["ok"]["photos"].size(), frames.size());
    }
}

TEST(CaptureLibrary, AMissingLibraryAnswersTheSystemsText) {
    // No seed is given, so there is no event library to read. The frame is just a JPEG start
    // marker followed by an end marker.
    testing_support::HostSession session;
    EXPECT_EQ(session.call("booth_save_capture",
                           {{"eventId", "wedding"}, {"frames", {base64("\xFF\xD8\xFF\xD9")}}}),
              Json({{"error", "No such file or directory (os error 2)"}}));
}

}  // namespace
