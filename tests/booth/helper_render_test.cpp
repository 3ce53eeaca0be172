// booth_render through the test host with the real rendering helper: a 50.8 × 152.4 mm photo strip
// of three photos, a Cyrillic text layer and a background becomes one 144 × 432 pt page whose
// images are the photos and the background; a capture session is rendered in place.
#include <gtest/gtest.h>
#include <stdio.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "booth/support_library.hpp"
#include "platform/png_codec.hpp"
#include "support/file_content.hpp"

namespace {

using booth_test::Json;
using testing_support::read_file;

// A solid picture of width × height pixels.
void write_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
               std::uint8_t blue) {
    // Four bytes per pixel, in the order blue, green, red, alpha. Widening the width first makes
    // the whole product a size_t, so it cannot overflow in 32 bits.
    std::vector<std::uint8_t> bgra(std::size_t{width} * height * 4, 0x80);
    // Steps of four touch only the blue byte of each pixel; the other channels keep 0x80. Pictures
    // with different blue values therefore differ in content.
    for (std::size_t i = 0; i < bgra.size(); i += 4)
        bgra[i] = blue;
    const auto png = platform::png_encode_bgra(bgra, width, height, {}).value();
    testing_support::write_file(path, std::string(png.begin(), png.end()));
}

// What a command printed on its standard output.
std::string output_of(const std::string& command) {
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    // A pipe that cannot be opened gives an empty text, which then fails the caller's search for
    // expected words.
    if (pipe == nullptr)
        return text;
    std::array<char, 4096> buffer;
    // The loop ends when fread delivers nothing. Appending by length keeps a partly filled buffer
    // from adding stale bytes.
    while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe))
        text.append(buffer.data(), got);
    ::pclose(pipe);
    return text;
}

// Counts line ends, so a last line without a newline would not be included.
std::size_t lines_of(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class HelperRender : public ::testing::Test {
  protected:
    std::filesystem::path store() const { return session.data() / "booth-photos"; }
    std::string photo(int n) const {
        return (store() / "capture-1" / (std::to_string(n) + ".png")).string();
    }

    // Builds a fresh, valid request on each call, so a test can spoil a single field of its own
    // copy and know that this field caused the answer.
    Json strip_request() const {
        Json slots = Json::array();
        // The slots start at 3, 36 and 69 mm and are 30 mm high, which leaves gaps of 3 mm. The
        // last one ends at 99, above the title at 105 and the text area at 130.
        for (int i = 0; i < 3; ++i)
            slots.push_back(
                {{"x", 3}, {"y", 3 + 33 * i}, {"width", 44.8}, {"height", 30}, {"photoIndex", i}});
        return {{"photos", {photo(1), photo(2), photo(3)}},
                {"eventId", "wedding"},
                {"eventName", "Свадьба"},
                {"mode", "booth"},
                {"boothTemplate",
                 {{"id", "strip"},
                  {"kind", "booth"},
                  {"width", 50.8},
                  {"height", 152.4},
                  {"backgroundPath", (store() / "background.png").string()},
                  {"slots", slots},
                  {"textRect", {{"x", 3}, {"y", 130}, {"width", 44.8}, {"height", 15}}},
                  {"layers",
                   {{{"id", "title"},
                     {"type", "text"},
                     {"text", "Свадьба Анны и Ильи"},
                     {"x", 3},
                     {"y", 105},
                     {"width", 44.8},
                     {"height", 10},
                     {"rotation", 0},
                     {"fontSize", 10}}}}}}};
    }

    Json render(const Json& settings) {
        return booth_test::answer_of(
            session.host(), booth_test::request_line("booth_render", {{"settings", settings}}));
    }

    void SetUp() override {
        // The blue values are 60, 120 and 180, so the three photos are different pictures and
        // cannot be taken for one image used three times.
        for (int n = 1; n <= 3; ++n)
            write_png(photo(n), 900, 600, static_cast<std::uint8_t>(60 * n));
        // 600 × 1800 pixels has the same 1:3 shape as the 50.8 × 152.4 mm strip.
        write_png(store() / "background.png", 600, 1800, 250);
    }

    testing_support::HostSession session;
};

TEST_F(HelperRender, AStripIsOnePageOfThePhotosTheBackgroundAndTheText) {
    const Json settings = strip_request();
    const Json answer = render(settings);
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    const Json& record = answer["ok"];
    const std::string id = record["id"];
    const auto folder = session.data() / "booth" / id;
    EXPECT_EQ(record["rootSessionId"], id);
    EXPECT_EQ(record["eventName"], "Свадьба");
    EXPECT_EQ(record["photos"], settings["photos"]);
    // The request carries no guest data, and the record shows that as null.
    EXPECT_TRUE(record["guestData"].is_null());
    EXPECT_TRUE(record["createdAt"].is_number_unsigned());
    // The folder keeps the settings exactly as they were sent and the record exactly as it was
    // answered, so both comparisons are by bytes.
    EXPECT_EQ(read_file(folder / "input.json"), settings.dump());
    EXPECT_EQ(read_file(folder / "session.json"), record.dump());
    // This has to stop the test on a wrong count, since the next line takes the first product
    // without checking that there is one.
    ASSERT_EQ(record["products"].size(), 1u);
    const Json& strip = record["products"][0];
    EXPECT_EQ(strip["label"], "Photo booth");
    EXPECT_EQ(strip["status"], "ready");
    EXPECT_EQ(strip["pages"], 1);
    const std::string pdf = strip["filePath"];
    EXPECT_EQ(std::filesystem::path(pdf).parent_path(), folder);

    // The quotes keep the path a single argument when the shell splits the command.
    const std::string info = output_of("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    // A point is 1/72 inch and an inch 25.4 mm: 50.8 / 25.4 × 72 = 144 and 152.4 / 25.4 × 72 =
    // 432.
    EXPECT_NE(info.find("Page size:       144 x 432 pts"), std::string::npos) << info;
    // A header of two lines, then one line per image: the background and the three photos.
    const std::string images = output_of("pdfimages -list '" + pdf + "'");
    EXPECT_EQ(lines_of(images), 2u + 4u) << images;
    // The font's name shows that the page uses it for text, and the next check that the Cyrillic
    // letters can be read back as characters instead of being only drawn shapes.
    EXPECT_NE(output_of("pdffonts '" + pdf + "'").find("DejaVuSans"), std::string::npos);
    EXPECT_NE(output_of("pdftotext '" + pdf + "' -").find("Свадьба Анны"), std::string::npos);
}

TEST_F(HelperRender, ACaptureSessionKeepsItsId) {
    Json settings = strip_request();
    const std::string capture = "booth-18f0-capture";
    // The capture record is on disk before the render and names the same event and photos as the
    // request.
    testing_support::write_file(session.data() / "booth" / capture / "session.json",
                                Json{{"id", capture},
                                     {"captureOnly", true},
                                     {"eventId", "wedding"},
                                     {"photos", settings["photos"]}}
                                    .dump());
    settings["captureSessionId"] = capture;
    const Json answer = render(settings);
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    // A render without "captureSessionId" answers with a session of its own; here the id, the root
    // id and the folder of the PDF all have to be the capture's.
    EXPECT_EQ(answer["ok"]["id"], capture);
    EXPECT_EQ(answer["ok"]["rootSessionId"], capture);
    EXPECT_TRUE(std::filesystem::exists(session.data() / "booth" / capture / "photo-booth.pdf"));
}

// A PNG that claims 100,000 × 100,000 pixels; only its header is real.
std::string huge_png() {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    // Appends one PNG chunk: the length of the data alone, the type, the data, then a checksum
    // over type and data but not over the length. The checksums are real, so a reader that
    // verifies them still gets as far as the claimed size.
    const auto chunk = [&png](const std::string& type, const std::string& data) {
        // PNG stores numbers with the highest byte first: 100,000 becomes 00 01 86 A0.
        const auto be32 = [](std::uint32_t v) {
            return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                               static_cast<char>(v >> 8), static_cast<char>(v)};
        };
        const std::string body = type + data;
        png += be32(static_cast<std::uint32_t>(data.size())) + body +
               be32(static_cast<std::uint32_t>(
                   ::crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
    };
    // The explicit length is needed because the first byte is zero, where a plain C string would
    // end. The same holds for the zero bytes in the chunks below.
    const std::string side("\x00\x01\x86\xa0", 4);
    // Width and height are both this side. With three colour bytes per pixel, decoding the picture
    // in full would take about 30 GB, so the limit has to act on the header.
    chunk("IHDR", side + side + std::string("\x08\x02\x00\x00\x00", 5));
    chunk("IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9));
    chunk("IEND", "");
    return png;
}

TEST_F(HelperRender, HostileRequestsAnswerOneErrorAndWriteNoRecord) {
    testing_support::write_file(store() / "capture-1" / "huge.png", huge_png());
    Json huge = strip_request();
    // Only the first photo is replaced and the file lies inside the store, so neither its place
    // nor the other photos explain the refusal.
    huge["photos"][0] = (store() / "capture-1" / "huge.png").string();
    const Json refused = render(huge);
    ASSERT_TRUE(refused.contains("error")) << refused.dump();
    // Looks for a part of the message only, while the template errors below are compared in full.
    EXPECT_NE(refused["error"].get<std::string>().find("pixel limit"), std::string::npos)
        << refused.dump();
    Json wide = strip_request();
    wide["boothTemplate"]["width"] = 1e9;
    // The 10,000 slots are copies of a valid one, so only their number breaks a rule.
    Json many = strip_request();
    many["boothTemplate"]["slots"] =
        Json(std::vector<Json>(10'000, many["boothTemplate"]["slots"][0]));
    for (const auto& [settings, message] :
         {std::pair{wide, "Invalid template dimensions"}, {many, "Use 1–8 photo slots"}}) {
        EXPECT_EQ(render(settings), Json({{"error", message}}));
    }
    // A refused render may leave a folder behind; what must not exist in it is the "session.json"
    // that would make it a session.
    for (const auto& entry : std::filesystem::directory_iterator(session.data() / "booth"))
        EXPECT_FALSE(std::filesystem::exists(entry.path() / "session.json"));
}

}  // namespace
