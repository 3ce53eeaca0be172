// booth_render and booth_composite through the test host, with a fake "node" first on PATH standing
// in for the rendering helper: it records what it was handed and answers as the helper would.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "booth/support_library.hpp"
#include "support/file_content.hpp"
#include "support/temp_folder.hpp"

namespace {

using booth_test::Json;
using testing_support::read_file;
using testing_support::write_file;

// Starts a host whose PATH leads first to a shell script named node, so a test decides what the
// helper prints and how it ends. A request passes from call through the host to that script, which
// notes its arguments in argv.txt and then runs the body given to answer_with. Tests compare the
// answer, the files below the booth's folders and argv.txt; as long as argv.txt does not exist,
// the helper has not been run. answer_with may be called again while the host is running, and the
// next request meets the new script.
constexpr const char* kRenderAnswer =
    R"({"products":[{"label":"Photo booth","status":"ready","filePath":"%s","pages":1}],"media":[],"id":"helper-id","photos":[],"createdAt":1,"layout":{"dpi":300}})";

// Everything below the booth's folders of the data folder.
std::set<std::string> entries(const std::filesystem::path& data) {
    std::set<std::string> names;
    for (const char* folder : {"booth", "booth-photos"}) {
        // With an error_code a folder that does not exist gives an empty listing instead of an
        // exception; booth need not exist yet.
        std::error_code error;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(data / folder, error))
            names.insert(entry.path().string());
    }
    return names;
}

// Holds the fake helper, a host session and a store with usable pictures, a picture outside it and
// a link leading there.
class BoothRender : public ::testing::Test {
  protected:
    BoothRender() {
        // The order matters: the script and PATH have to be in place before the session starts its
        // host, which inherits the environment. Files below data() come after that, because the
        // folder is known only through the session.
        std::filesystem::create_directories(bin());
        ::setenv("PATH", (bin().string() + ":/usr/bin:/bin").c_str(), 1);
        // The answer text serves as printf's format, so its %s becomes the path of strip.pdf. $3
        // is the session folder in a render call, and the redirection creates the file there,
        // empty.
        answer_with("printf '" + std::string(kRenderAnswer) +
                    "' \"$3/strip.pdf\"; : > \"$3/strip.pdf\"");
        session.emplace();
        for (const char* name : {"1.jpg", "2.jpg", "background.png", "sticker.png"})
            write_file(store() / "capture-1" / name, "picture");
        write_file(outside() / "elsewhere.jpg", "picture");
        std::filesystem::create_directory_symlink(outside(), store() / "link-out");
        write_file(data() / "booth" / kCapture / "session.json", capture_record());
    }

    static constexpr const char* kCapture = "booth-18f0-capture-1";

    std::filesystem::path bin() const { return folder / "bin"; }
    std::filesystem::path outside() const { return folder / "outside"; }
    std::filesystem::path data() const { return session->data(); }
    std::filesystem::path store() const { return data() / "booth-photos"; }
    std::string photo(const char* name) const { return (store() / "capture-1" / name).string(); }
    std::filesystem::path argv_record() const { return folder / "argv.txt"; }

    // Serves both as the file's content and as the text expected after a refusal. A render in
    // place must repeat these photos in this order, and this event.
    std::string capture_record() const {
        return Json{{"id", kCapture},
                    {"captureOnly", true},
                    {"eventId", "wedding"},
                    {"photos", {photo("1.jpg"), photo("2.jpg")}},
                    {"products", Json::array()},
                    {"media", Json::array()}}
            .dump();
    }

    // The helper's script after the line that records its arguments.
    void answer_with(const std::string& body) {
        // Each argument goes on its own line. The file is overwritten at each start, so it shows
        // the last run only.
        write_file(bin() / "node",
                   "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                       argv_record().string() + "'\n" + body + "\n");
        // Without the execute bit the search along PATH would pass over this script.
        std::filesystem::permissions(bin() / "node", std::filesystem::perms::owner_all);
    }

    // A request that passes the checks, from which the tests vary one point at a time. One layer
    // has an image in the store and the other has none, which is allowed.
    Json request() const {
        return {
            {"photos", {photo("1.jpg"), photo("2.jpg")}},
            {"eventId", "wedding"},
            {"eventName", "Wedding"},
            {"guestData", {{"signature", ""}}},
            {"mode", "booth"},
            {"boothTemplate",
             {{"id", "strip"},
              {"backgroundPath", photo("background.png")},
              {"layers", {{{"id", "logo"}, {"assetPath", photo("sticker.png")}}, {{"id", "t"}}}}}},
            {"magnetTemplate", {{"id", "magnet"}, {"backgroundPath", ""}}}};
    }

    Json call(const std::string& command, const Json& arguments) {
        return booth_test::answer_of(session->host(), booth_test::request_line(command, arguments));
    }
    Json render(const Json& settings) { return call("booth_render", {{"settings", settings}}); }

    testing_support::TempFolder folder;
    // Optional so that the constructor can set PATH before the host starts. Declared after folder,
    // so the session is destroyed first, while the script's folder still exists.
    std::optional<testing_support::HostSession> session;
};

TEST_F(BoothRender, ANewSessionIsTheHelpersAnswerWithTheSessionsIdentity) {
    const Json settings = request();
    const Json answer = render(settings);
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    const Json& record = answer["ok"];
    // The helper answered with the id "helper-id", no photos and createdAt 1. The host puts its
    // own identity and the request's values in their place, but takes products and layout from the
    // helper.
    const std::string id = record["id"];
    EXPECT_TRUE(std::regex_match(id, std::regex("booth-[0-9a-f]+-[0-9a-f]+-[0-9a-f]+")));
    EXPECT_EQ(record["rootSessionId"], id);
    EXPECT_EQ(record["eventId"], "wedding");
    EXPECT_EQ(record["eventName"], "Wedding");
    EXPECT_EQ(record["guestData"], settings["guestData"]);
    EXPECT_EQ(record["photos"], settings["photos"]);
    EXPECT_NE(record["createdAt"], 1);
    EXPECT_EQ(record["layout"], Json({{"dpi", 300}}));
    const auto folder_of = data() / "booth" / id;
    // The script built this path from its third argument, so the helper was given the new
    // session's folder.
    EXPECT_EQ(record["products"][0]["filePath"], (folder_of / "strip.pdf").string());
    // Both files are compared as text: the input is the settings as sent, and the saved record is
    // the one that was answered.
    EXPECT_EQ(read_file(folder_of / "input.json"), settings.dump());
    EXPECT_EQ(read_file(folder_of / "session.json"), record.dump());
    const std::string handed = read_file(argv_record());
    // The search begins at "/windows", which leaves the folder above the renderer open. The
    // action, the session folder and the input file must follow in this order.
    EXPECT_NE(handed.find("/windows/renderer.cjs\nrender\n" + folder_of.string() + "\n" +
                          (folder_of / "input.json").string() + "\n"),
              std::string::npos)
        << handed;
}

TEST_F(BoothRender, ACaptureSessionIsRenderedInPlace) {
    Json settings = request();
    settings["captureSessionId"] = kCapture;
    const Json answer = render(settings);
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    // The session keeps its id and becomes its own root, captureOnly is dropped, and the answer
    // replaces the record in the same folder.
    EXPECT_EQ(answer["ok"]["id"], kCapture);
    EXPECT_EQ(answer["ok"]["rootSessionId"], kCapture);
    EXPECT_FALSE(answer["ok"].contains("captureOnly"));
    EXPECT_EQ(read_file(data() / "booth" / kCapture / "session.json"), answer["ok"].dump());
}

TEST_F(BoothRender, RefusedRequestsWriteNothing) {
    // Changes one place of the valid request. "/photos/1" replaces the second photo, while
    // "/captureSessionId" adds a key that was not there.
    const auto with = [this](const std::string& pointer, const Json& value) {
        Json settings = request();
        settings[Json::json_pointer(pointer)] = value;
        return settings;
    };
    Json accepted_capture = Json::parse(capture_record());
    accepted_capture["accepted"] = true;
    struct Row {
        std::string what;
        Json settings;
        std::string message;
        std::string capture_record =
            "";  // what the capture session holds first, when not the usual
    };
    Json capture = with("/captureSessionId", kCapture);
    // Both variants start from a request that names the capture session correctly, so only the
    // order or the event can cause the refusal.
    Json reordered = capture;
    reordered["photos"] = {photo("2.jpg"), photo("1.jpg")};
    Json other_event = capture;
    other_event["eventId"] = "party";
    // The file behind link-out exists and is refused for where it leads, not for being absent; a
    // photo that is gone gets the system's own error text. Photos, layer images and backgrounds
    // each have their own message. The last row sends a matching request and fails because the
    // record on disk is already accepted.
    const std::vector<Row> rows{
        {"settings not an object", Json::array(), "No photos selected"},
        {"no photos", with("/photos", nullptr), "No photos selected"},
        {"no photo", with("/photos", Json::array()), "Choose 1–30 photos"},
        {"31 photos", with("/photos", Json(std::vector<Json>(31, photo("1.jpg")))),
         "Choose 1–30 photos"},
        {"a photo that is a number", with("/photos/1", 7), "Invalid photo"},
        {"a folder of the store", with("/photos/0", (store() / "capture-1").string()),
         "Photo is outside this application's captured artwork"},
        {"a link leading outside",
         with("/photos/0", (store() / "link-out" / "elsewhere.jpg").string()),
         "Photo is outside this application's captured artwork"},
        {"a photo outside", with("/photos/1", (outside() / "elsewhere.jpg").string()),
         "Photo is outside this application's captured artwork"},
        {"a missing photo", with("/photos/1", (store() / "gone.jpg").string()),
         "No such file or directory (os error 2)"},
        {"a layer image outside",
         with("/boothTemplate/layers/0/assetPath", (outside() / "elsewhere.jpg").string()),
         "Layer images must be imported into this application"},
        {"a background outside",
         with("/magnetTemplate/backgroundPath", (outside() / "elsewhere.jpg").string()),
         "Template background must be imported into this application"},
        {"bad guest data", with("/guestData/signature", "data:image/jpeg;base64,"),
         "Invalid guest signature"},
        {"an invalid capture id", with("/captureSessionId", "booth_1"), "Invalid session ID"},
        {"the photos in another order", reordered,
         "Capture session no longer matches these photos or event"},
        {"another event", other_event, "Capture session no longer matches these photos or event"},
        {"an accepted capture session", capture,
         "Capture session no longer matches these photos or event", accepted_capture.dump()},
    };
    for (const Row& row : rows) {
        // The record is written anew for each row, so one row's state does not carry over to the
        // next.
        const std::string held = row.capture_record.empty() ? capture_record() : row.capture_record;
        write_file(data() / "booth" / kCapture / "session.json", held);
        // Taken after the record is written, so that any further path shows up, even an empty
        // session folder. It lists names only, which is why the record's content is compared
        // separately.
        const auto before = entries(data());
        EXPECT_EQ(render(row.settings), Json({{"error", row.message}})) << row.what;
        EXPECT_EQ(entries(data()), before) << row.what;
        EXPECT_EQ(read_file(data() / "booth" / kCapture / "session.json"), held) << row.what;
    }
    // No row got as far as starting the helper.
    EXPECT_FALSE(std::filesystem::exists(argv_record()));
}

TEST_F(BoothRender, AFailedHelperLeavesTheInputAndNoRecord) {
    // Three ways to fail: an error answer with exit status 1, whose text is passed on; valid JSON
    // that is not an object; and death by a signal, which has a message of its own.
    const std::vector<std::pair<std::string, std::string>> helpers{
        {R"(printf '{"error":"boom"}'; exit 1)", "boom"},
        {"printf '[1,2]'", "Windows layout failed."},
        {"kill -9 $$",
         "Windows layout component could not start. Your original photos are preserved."},
    };
    for (const auto& [body, message] : helpers) {
        answer_with(body);
        // First a render in place: input.json appears beside the capture session's record, which
        // stays as it was.
        Json capture = request();
        capture["captureSessionId"] = kCapture;
        EXPECT_EQ(render(capture), Json({{"error", message}})) << body;
        EXPECT_EQ(read_file(data() / "booth" / kCapture / "session.json"), capture_record())
            << body;
        EXPECT_EQ(read_file(data() / "booth" / kCapture / "input.json"), capture.dump()) << body;

        EXPECT_EQ(render(request()), Json({{"error", message}})) << body;
        // The error answer does not name the new session, so its folder is found by having no
        // session.json. The capture session always has one here and is skipped.
        std::size_t without_record = 0;
        for (const auto& entry : std::filesystem::directory_iterator(data() / "booth")) {
            if (!std::filesystem::exists(entry.path() / "session.json")) {
                ++without_record;
                EXPECT_EQ(read_file(entry.path() / "input.json"), request().dump());
            }
        }
        // Without this the loop could find no such folder and still pass.
        EXPECT_GE(without_record, 1u) << body;
        // Clears what this round left behind, so the next count starts from nothing. That removes
        // the capture session too, so its record is written again.
        std::filesystem::remove_all(data() / "booth");
        write_file(data() / "booth" / kCapture / "session.json", capture_record());
    }
}

TEST_F(BoothRender, CompositeChecksItsStickersAndHandsTheHelperBothLists) {
    answer_with(R"(printf '{"photos":["made.png"]}')");
    // Several values sit on an edge: photoIndex 1 is the last of two photos, and the rows show
    // that a width of 0.81 or an x of -0.0001 is refused. "tilt" is an extra key that must still
    // reach the helper.
    const Json sticker = {{"photoIndex", 1},  {"x", 0},
                          {"y", 1},           {"width", 0.8},
                          {"rotation", -360}, {"assetPath", photo("sticker.png")},
                          {"tilt", 2}};
    const Json photos = {photo("1.jpg"), photo("2.jpg")};
    // A null value removes the key, which is how the row without assetPath is made.
    const auto changed = [&sticker](const std::string& key, const Json& value) {
        Json changed_sticker = sticker;
        if (value.is_null())
            changed_sticker.erase(key);
        else
            changed_sticker[key] = value;
        return changed_sticker;
    };
    const std::vector<std::pair<Json, std::string>> rows{
        {{{"photos", Json::array()}, {"stickers", Json::array()}},
         "Use 1–30 photos and up to 30 stickers"},
        {{{"photos", photos}, {"stickers", Json(std::vector<Json>(31, sticker))}},
         "Use 1–30 photos and up to 30 stickers"},
        {{{"photos", photos}, {"stickers", {changed("width", 0.81)}}}, "Invalid sticker placement"},
        {{{"photos", photos}, {"stickers", {changed("photoIndex", 2)}}},
         "Invalid sticker placement"},
        {{{"photos", photos}, {"stickers", {changed("x", -0.0001)}}}, "Invalid sticker placement"},
        {{{"photos", photos}, {"stickers", {changed("photoIndex", "@raw:1.0")}}},
         "Invalid sticker placement"},
        {{{"photos", photos}, {"stickers", {changed("assetPath", nullptr)}}},
         "Invalid argument (os error 22)"},
        {{{"photos", {(outside() / "elsewhere.jpg").string()}}, {"stickers", Json::array()}},
         "Images must be imported into this application"},
    };
    for (const auto& [arguments, message] : rows) {
        // A refusal must leave neither a file nor an output folder behind.
        const auto before = entries(data());
        EXPECT_EQ(call("booth_composite", arguments), Json({{"error", message}}))
            << arguments.dump();
        EXPECT_EQ(entries(data()), before);
    }
    // None of the refused calls started the helper.
    EXPECT_FALSE(std::filesystem::exists(argv_record()));

    // Thirty of each is accepted, where 31 stickers were refused above, and the same photo or
    // sticker may repeat.
    const Json stickers(std::vector<Json>(30, sticker));
    const Json thirty(std::vector<Json>(30, photo("1.jpg")));
    EXPECT_EQ(call("booth_composite", {{"photos", thirty}, {"stickers", stickers}}),
              Json({{"ok", {{"photos", {"made.png"}}}}}));
    const std::string handed = read_file(argv_record());
    // Joined by hand to fix the exact text: photos first, then stickers, each list as it was sent.
    const std::string expected_request =
        R"({"photos":)" + thirty.dump() + R"(,"stickers":)" + stickers.dump() + "}";
    // The request itself is the last argument, unlike in a render, which hands over the path of
    // input.json.
    EXPECT_TRUE(handed.ends_with("\n" + expected_request + "\n"));
    // The argument after the action is a folder in the photo store whose name starts with
    // "composite-".
    EXPECT_NE(handed.find("\ncomposite\n" + store().string() + "/composite-"), std::string::npos);
}

}  // namespace
