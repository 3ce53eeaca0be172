// The real rendering helper through the gateway: demonstration photos and pictures imported from
// disk come back as JPEGs in the work folder, a file that is no picture is refused; layers turn
// about their box centre on the rasterised page; composites keep their pixels whatever the EXIF
// orientation; damaged guest data and frames still lay out.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <future>
#include <string>
#include <vector>

#include "booth/helper.hpp"
#include "booth/support_page_raster.hpp"
#include "platform/crypto_base64.hpp"
#include "platform/png_codec.hpp"
#include "platform/system_resource_folder.hpp"
#include "support/file_content.hpp"
#include "support/run_program.hpp"
#include "support/temp_folder.hpp"

namespace {

using booth_test::Rgb;
using json::Tree;
using namespace std::chrono_literals;

// Fully saturated colours differ by 255 in at least one channel, so a swapped quarter cannot pass
// for JPEG or rasterising noise.
const Rgb kRed{255, 0, 0};
const Rgb kGreen{0, 255, 0};
const Rgb kBlue{0, 0, 255};
const Rgb kYellow{255, 255, 0};
const Rgb kWhite{255, 255, 255};
const Rgb kMagenta{255, 0, 255};

// BGRA pixels of four quarters: red top left, green top right, blue bottom right, yellow bottom
// left.
std::vector<std::uint8_t> quarters_bgra(std::uint32_t width, std::uint32_t height) {
    // Starting from 0xff makes every pixel opaque, as the loop writes only the three colour bytes.
    std::vector<std::uint8_t> bgra(std::size_t{width} * height * 4, 0xff);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // With an odd size the right and bottom halves get the extra pixel: a width of 5 gives
            // two columns on the left and three on the right.
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            const Rgb colour = bottom ? (right ? kBlue : kYellow) : (right ? kGreen : kRed);
            // Rows follow each other without padding. In a picture 200 wide, pixel (1, 1) starts
            // at byte (200 + 1) * 4 = 804. Widening to size_t comes before the multiplication, so
            // it cannot wrap at 32 bits.
            std::uint8_t* pixel = &bgra[(std::size_t{y} * width + x) * 4];
            pixel[0] = static_cast<std::uint8_t>(colour.b);
            pixel[1] = static_cast<std::uint8_t>(colour.g);
            pixel[2] = static_cast<std::uint8_t>(colour.r);
        }
    }
    return bgra;
}

void write_png(const std::filesystem::path& path, const std::vector<std::uint8_t>& bgra,
               std::uint32_t width, std::uint32_t height) {
    const auto png = platform::png_encode_bgra(bgra, width, height, {}).value();
    testing_support::write_file(path, std::string(png.begin(), png.end()));
}

void write_solid_png(const std::filesystem::path& path, std::uint32_t side, const Rgb& colour) {
    std::vector<std::uint8_t> bgra(std::size_t{side} * side * 4, 0xff);
    // Steps from pixel to pixel and leaves each fourth byte, the alpha, at 0xff.
    for (std::size_t i = 0; i < bgra.size(); i += 4) {
        bgra[i] = static_cast<std::uint8_t>(colour.b);
        bgra[i + 1] = static_cast<std::uint8_t>(colour.g);
        bgra[i + 2] = static_cast<std::uint8_t>(colour.r);
    }
    write_png(path, bgra, side, side);
}

// A JPEG of the quarters whose EXIF orientation says how to turn it for display.
std::string quarters_jpeg(std::uint32_t width, std::uint32_t height, int orientation) {
    const std::vector<std::uint8_t> bgra = quarters_bgra(width, height);
    // A binary PPM is this short text header followed by bare RGB bytes, which cjpeg reads without
    // further options.
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    // Turns BGRA into RGB: bytes 2, 1 and 0 of each pixel in that order, with the alpha dropped.
    for (std::size_t i = 0; i < bgra.size(); i += 4)
        ppm += {static_cast<char>(bgra[i + 2]), static_cast<char>(bgra[i + 1]),
                static_cast<char>(bgra[i])};
    testing_support::TempFolder folder;
    testing_support::write_file(folder.path() / "in.ppm", ppm);
    // No output file is named, so cjpeg writes the JPEG to standard output and `run.output` holds
    // it.
    const testing_support::ProgramRun run = testing_support::run_program(
        {"cjpeg", "-quality", "95", (folder.path() / "in.ppm").string()});
    if (run.exit_code != 0)
        throw std::runtime_error("cjpeg failed");
    // APP1 with a big-endian TIFF header and one IFD entry: Orientation, SHORT, 1 value.
    const std::string exif = std::string(
                                 "\xFF\xE1\x00\x22"
                                 "Exif\0\0MM\0\x2A\0\0\0\x08\0\x01",
                                 20) +
                             std::string("\x01\x12\0\x03\0\0\0\x01\0", 9) +
                             static_cast<char>(orientation) + std::string(6, '\0');
    // The segment goes straight behind the two-byte start marker, where EXIF readers look for it.
    // Its length field says 0x22 = 34: 20 + 9 + 1 + 6 bytes are 36, less the two of the marker,
    // which do not count. The pieces have explicit lengths because their zero bytes would
    // otherwise end the strings.
    return run.output.substr(0, 2) + exif + run.output.substr(2);
}

struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bgra;
    // Fractions run from 0 up to but not including 1 and are rounded down: (0.25, 0.25) in a 240 ×
    // 120 picture is pixel (60, 30). The bounds check of `at` throws for a position beyond the
    // last row.
    Rgb at(double u, double v) const {
        const std::size_t x = static_cast<std::size_t>(u * width);
        const std::size_t y = static_cast<std::size_t>(v * height);
        const std::uint8_t* pixel = &bgra.at((y * width + x) * 4);
        return {pixel[2], pixel[1], pixel[0]};
    }
};

Picture decoded_png(const std::filesystem::path& path) {
    Picture picture;
    // The size callback has to come before the first row, because the row callback takes the
    // length of each row from `picture.width`.
    const Status decoded = platform::png_decode(
        path,
        [&](std::uint32_t width, std::uint32_t height) -> Status {
            picture.width = width;
            picture.height = height;
            return {};
        },
        [&](const std::uint8_t* row) {
            picture.bgra.insert(picture.bgra.end(), row, row + std::size_t{picture.width} * 4);
        });
    // Thrown instead of returned, so a file that cannot be decoded fails the calling test with the
    // decoder's message.
    if (!decoded)
        throw std::runtime_error(decoded.error());
    return picture;
}

// Where a point (u, v) of a box, as fractions of its width and height, lies on the page in mm.
struct Probe {
    double u;
    double v;
    Rgb colour;
};

// A 60 × 60 mm strip template with one small white photo slot in its corner and `layers`.
Tree strip_template(const Tree& layers) {
    // The slot covers 56 to 59 mm on both axes, outside the 10 to 50 mm box of the image layer, so
    // the photo does not disturb the probed colours.
    return {{"width", 60},
            {"height", 60},
            {"slots", {{{"x", 56}, {"y", 56}, {"width", 3}, {"height", 3}, {"photoIndex", 0}}}},
            {"textRect", {{"x", 0}, {"y", 0}, {"width", 10}, {"height", 5}}},
            {"layers", layers}};
}

// Carries a task's result from the runtime to the waiting test thread. The promise belongs to the
// caller and must live until the value is set.
platform::Task<void> deliver(platform::Task<Result<Tree>> task,
                             std::promise<Result<Tree>>* answered) {
    answered->set_value(co_await std::move(task));
}

// A 3 × 2 BMP of 24-bit pixels, rows padded to four bytes.
std::string bmp_file() {
    // Each cast keeps the lowest eight bits of the shifted value, so the least significant byte
    // comes first: 78 becomes 4E 00 00 00.
    const auto le32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    // Three pixels of three bytes are 9, padded to 12, and two such rows make 24 bytes.
    const std::string pixels(2 * 12, '\x40');
    // The pixels start at byte 54, after a file header of 14 bytes and an information header of
    // 40, so the whole file has 54 + 24 = 78 bytes.
    return "BM" + le32(54 + pixels.size()) + le32(0) + le32(54) + le32(40) + le32(3) + le32(2) +
           std::string("\x01\x00\x18\x00", 4) + le32(0) + le32(pixels.size()) + le32(2835) +
           le32(2835) + le32(0) + le32(0) + pixels;
}

// Every test goes through the real gateway and the real script, with inputs below "in" and results
// below "work". Actions differ in how the request travels: `call` passes the JSON itself, `render`
// the path of a file that holds it.
class Renderer : public ::testing::Test {
  protected:
    Result<Tree> call(const std::string& action, const Tree& request) {
        return call_with(action, json::dump_compact(request));
    }
    // "render" reads its request from "input.json" in the work folder.
    Result<Tree> render(const Tree& request) {
        testing_support::write_file(work() / "input.json", json::dump_compact(request));
        // The third argument is a path here, not JSON, so the file has to be complete before the
        // helper starts.
        return call_with("render", (work() / "input.json").string());
    }
    Result<Tree> call_with(const std::string& action, const std::string& request) {
        std::filesystem::create_directories(work());
        std::promise<Result<Tree>> answered;
        auto answer = answered.get_future();
        // Uses the program's actual resource folder, and gives no time limit, so the one that
        // HelperCall has by default applies.
        runtime->spawn(deliver(booth::helper(*runtime, platform::resource_folder(),
                                             booth::HelperCall{action, work(), request}),
                               &answered));
        // The real helper has to start and draw, so the wait is longer than for the fake scripts.
        // It turns a lost answer into a failure.
        if (answer.wait_for(120s) != std::future_status::ready)
            throw std::runtime_error("the helper never answered");
        return answer.get();
    }
    std::filesystem::path work() const { return folder / "work"; }
    std::string in(const std::string& name) const { return (folder / "in" / name).string(); }
    // The strip request of `layers` over one white photo.
    Tree strip_request(const Tree& layers, const Tree& guest = nullptr) {
        // Written anew at each call, so a test needs no preparation for the photo. A test that
        // wants another photo replaces "photos" in the returned request.
        write_solid_png(in("white.png"), 8, kWhite);
        return {{"mode", "booth"},
                {"photos", {in("white.png")}},
                {"guestData", guest},
                {"boothTemplate", strip_template(layers)}};
    }
    // Takes the first product only. A failed result or an empty product list has no path to give,
    // so tests assert success before they call this.
    static std::string pdf_of(const Result<Tree>& made) {
        return made->at("products").at(0).at("filePath").get<std::string>();
    }

    void TearDown() override { runtime->stop(); }

    testing_support::TempFolder folder;
    std::shared_ptr<platform::AsyncRuntime> runtime = std::make_shared<platform::AsyncRuntime>();
};

// The parent must equal the work folder, so a picture in a folder below it does not count. The
// content is judged by the first three bytes of a JPEG, not by the file's extension.
bool is_jpeg_in(const Tree& photo, const std::filesystem::path& work) {
    const std::filesystem::path path = photo.at("path").get<std::string>();
    return path.parent_path() == work &&
           testing_support::read_file(path).starts_with("\xff\xd8\xff");
}

TEST_F(Renderer, DemoAndImportAnswerJpegsInTheWorkFolder) {
    const Result<Tree> demo = call("demo", {{"count", 3}, {"rotation", 90}});
    ASSERT_TRUE(demo) << demo.error();
    ASSERT_EQ(demo->at("photos").size(), 3u);
    for (const Tree& photo : demo->at("photos"))
        EXPECT_TRUE(is_jpeg_in(photo, folder / "work")) << photo.dump();

    // The fill also sets the alpha to 0x90, so this picture is partly transparent, which JPEG
    // cannot store, and it still has to import.
    std::vector<std::uint8_t> bgra(20 * 10 * 4, 0x90);
    const auto png = platform::png_encode_bgra(bgra, 20, 10, {}).value();
    testing_support::write_file(folder / "in" / "a.png", std::string(png.begin(), png.end()));
    // A second input format in the same request: both pictures have to come back as JPEGs.
    testing_support::write_file(folder / "in" / "b.bmp", bmp_file());
    const Result<Tree> imported =
        call("import",
             {{"paths", {(folder / "in" / "a.png").string(), (folder / "in" / "b.bmp").string()}}});
    ASSERT_TRUE(imported) << imported.error();
    ASSERT_EQ(imported->at("photos").size(), 2u);
    for (const Tree& photo : imported->at("photos"))
        EXPECT_TRUE(is_jpeg_in(photo, folder / "work")) << photo.dump();

    testing_support::write_file(folder / "in" / "notes.txt", "not a picture");
    const Result<Tree> refused =
        call("import", {{"paths", {(folder / "in" / "notes.txt").string()}}});
    // Pictures are counted from 1 in the message, so the only path in the list is "Image 1".
    EXPECT_EQ(refused ? "" : refused.error(), "Image 1 could not be read");
    // 31 is the first count above the allowed range.
    EXPECT_EQ(call("demo", {{"count", 31}}).error(), "Choose 1–30 photos.");
}

TEST_F(Renderer, CompositePlacesStickersOnEachPhoto) {
    std::vector<std::uint8_t> photo(200 * 100 * 4, 0xc0);
    std::vector<std::uint8_t> sticker(16 * 16 * 4, 0x10);
    const auto photo_png = platform::png_encode_bgra(photo, 200, 100, {}).value();
    const auto sticker_png = platform::png_encode_bgra(sticker, 16, 16, {}).value();
    testing_support::write_file(folder / "in" / "photo.png",
                                std::string(photo_png.begin(), photo_png.end()));
    testing_support::write_file(folder / "in" / "sticker.png",
                                std::string(sticker_png.begin(), sticker_png.end()));
    // Position and width are fractions of the photo: 0.5 and 0.5 put the sticker in the middle,
    // and 0.2 makes it 40 pixels wide on a photo of 200.
    const Tree sticker_placement = {
        {"photoIndex", 0}, {"x", 0.5},
        {"y", 0.5},        {"width", 0.2},
        {"rotation", 45},  {"assetPath", (folder / "in" / "sticker.png").string()}};
    const Result<Tree> made = call(
        "composite",
        {{"photos", {(folder / "in" / "photo.png").string()}}, {"stickers", {sticker_placement}}});
    ASSERT_TRUE(made) << made.error();
    ASSERT_EQ(made->at("photos").size(), 1u);
    const std::filesystem::path out = made->at("photos")[0].at("path").get<std::string>();
    EXPECT_EQ(out.parent_path(), folder / "work");
    // Composites come back as PNG, unlike the JPEGs of "demo" and "import". Only the place and
    // format are checked here.
    EXPECT_TRUE(testing_support::read_file(out).starts_with("\x89PNG"));
}

}  // namespace

namespace {

// The box covers 10 to 50 mm of the 60 mm page and is centred at (30, 30). Turned by 45 degrees
// its corners reach 20 * √2 ≈ 28.3 mm from there, so they stay on the page.
Tree image_layer(const std::string& asset, double rotation) {
    return {
        {"id", "quarters"}, {"type", "image"},      {"x", 10},           {"y", 10}, {"width", 40},
        {"height", 40},     {"rotation", rotation}, {"assetPath", asset}};
}

TEST_F(Renderer, AnImageLayerTurnsClockwiseAboutItsBoxCentre) {
    write_png(in("quarters.png"), quarters_bgra(200, 200), 200, 200);
    struct Row {
        double rotation;
        std::vector<Probe> probes;
    };
    // Probes are listed clockwise from the top left, so each quarter turn shifts the colours by
    // one place: at 90 degrees red moves from top left to top right. At -90 it moves to the bottom
    // left, which tells the two directions apart.
    const std::vector<Row> rows{
        {0, {{0.25, 0.25, kRed}, {0.75, 0.25, kGreen}, {0.75, 0.75, kBlue}, {0.25, 0.75, kYellow}}},
        {90,
         {{0.25, 0.25, kYellow}, {0.75, 0.25, kRed}, {0.75, 0.75, kGreen}, {0.25, 0.75, kBlue}}},
        {180,
         {{0.25, 0.25, kBlue}, {0.75, 0.25, kYellow}, {0.75, 0.75, kRed}, {0.25, 0.75, kGreen}}},
        {-90,
         {{0.25, 0.25, kGreen}, {0.75, 0.25, kBlue}, {0.75, 0.75, kYellow}, {0.25, 0.75, kRed}}},
        // A quarter's outer corner comes to the middle of an edge; the box's corners are empty.
        {45,
         {{0.5, 0.12, kRed},
          {0.88, 0.5, kGreen},
          {0.5, 0.88, kBlue},
          {0.12, 0.5, kYellow},
          {0.04, 0.04, kWhite},
          {0.96, 0.96, kWhite}}},
    };
    for (const Row& row : rows) {
        // The layer is wrapped with Tree::array so that a list of one element stays a list in the
        // JSON.
        const Result<Tree> made =
            render(strip_request(Tree::array({image_layer(in("quarters.png"), row.rotation)})));
        ASSERT_TRUE(made) << made.error();
        const booth_test::Raster page = booth_test::page_raster(pdf_of(made), 1);
        ASSERT_GT(page.width, 0);
        for (const Probe& probe : row.probes) {
            // Box fractions become page millimetres: 0.25 gives 10 + 0.25 * 40 = 20. In the 45
            // degree row 0.04 gives 11.6 mm, which lies 18.4 mm from the centre on both axes.
            // Their sum, 36.8, is more than 28.3, so the point is outside the turned box and shows
            // the white page.
            const Rgb seen = page.at_mm(10 + probe.u * 40, 10 + probe.v * 40);
            EXPECT_TRUE(booth_test::near(seen, probe.colour))
                << row.rotation << " degrees at (" << probe.u << ", " << probe.v << "): " << seen
                << " instead of " << probe.colour;
        }
    }
}

// The dark pixels' bounds on the page, in mm: left, top, right, bottom.
std::array<double, 4> ink_bounds(const booth_test::Raster& page) {
    // The bounds start inside out, so the first dark pixel sets all four. A blank page keeps left
    // at the full width and right below zero, which the range checks of the caller reject.
    int left = page.width, top = page.height, right = -1, bottom = -1;
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            const Rgb pixel = page.at(x, y);
            // Dark means an average channel value below 128, so the pale pixels of smoothed letter
            // edges do not widen the bounds.
            if (pixel.r + pixel.g + pixel.b < 3 * 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return {left / page.pixels_per_mm, top / page.pixels_per_mm, right / page.pixels_per_mm,
            bottom / page.pixels_per_mm};
}

// Text starts at its box's top left; turned a quarter clockwise, it runs down from the top of the
// box's turned outline, on the side where the box's top edge went.
TEST_F(Renderer, ATextLayerAtNinetyDegreesRunsDownThePage) {
    const Tree text = {{"id", "title"}, {"type", "text"}, {"text", "HELLO"},
                       {"x", 5},        {"y", 25},        {"width", 50},
                       {"height", 10},  {"rotation", 90}, {"fontSize", 8}};
    const Result<Tree> made = render(strip_request(Tree::array({text})));
    ASSERT_TRUE(made) << made.error();
    // The "-" sends the text to standard output. Finding the word shows that it is still text in
    // the PDF and not a picture of letters.
    const testing_support::ProgramRun words =
        testing_support::run_program({"pdftotext", pdf_of(made), "-"});
    EXPECT_NE(words.output.find("HELLO"), std::string::npos) << words.output;
    const auto [left, top, right, bottom] = ink_bounds(booth_test::page_raster(pdf_of(made), 1));
    // A word of five letters is much longer than it is high, so standing upright it must be more
    // than twice as tall as wide.
    EXPECT_GT(bottom - top, 2 * (right - left)) << "the text is not upright";
    // The turned box spans x 25–35 mm and y 5–55 mm; the text keeps to its upper, right part.
    EXPECT_GE(left, 29);
    // Half a millimetre beyond the box's edge at 35 is allowed for rasterising.
    EXPECT_LE(right, 35.5);
    EXPECT_GE(top, 4.5);
    // Text that began at the lower end, or was centred on the box at 30 mm, would reach below this
    // line.
    EXPECT_LE(bottom, 25);
}

TEST_F(Renderer, DeferredMagnetsMakeNoMagnetProductOfTheirOwn) {
    write_solid_png(in("white.png"), 8, kWhite);
    const Tree magnet = strip_template(Tree::array());
    struct Row {
        std::string mode;
        // Null stands for a request without the key, which is a different case from an explicit
        // false.
        Tree defer;
        std::vector<std::string> labels;
    };
    // Deferring magnets in "magnets" mode leaves no product at all, and the call still succeeds
    // with an empty list. Without the key, "both" makes the two products, booth first.
    const std::vector<Row> rows{{"magnets", true, {}},
                                {"both", true, {"Photo booth"}},
                                {"magnets", false, {"Magnets"}},
                                {"both", nullptr, {"Photo booth", "Magnets"}}};
    for (const Row& row : rows) {
        Tree request = {{"mode", row.mode},
                        {"photos", {in("white.png")}},
                        {"boothTemplate", magnet},
                        {"magnetTemplate", magnet}};
        // The key is added only for true and false, so the last row tests the default.
        if (!row.defer.is_null())
            request["deferMagnets"] = row.defer;
        const Result<Tree> made = render(request);
        ASSERT_TRUE(made) << made.error();
        std::vector<std::string> labels;
        for (const Tree& product : made->at("products"))
            labels.push_back(product.at("label").get<std::string>());
        // Compares the whole list, so a wrong order or an additional product fails as well.
        EXPECT_EQ(labels, row.labels) << row.mode << " " << row.defer.dump();
    }
}

// One guest's signature that cannot be decoded, or a frame cut short inside, still lays out; a
// picture that cannot be read at all says so.
TEST_F(Renderer, DamagedGuestDataAndFramesStillLayOut) {
    write_solid_png(in("ink.png"), 8, Rgb{0, 0, 0});
    const std::string ink = testing_support::read_file(in("ink.png"));
    // Cut inside the scan, half way to its end, and closed with an end marker as the camera's.
    const std::string jpeg = quarters_jpeg(320, 240, 1);
    // FF DA is the marker that opens the scan. All before it, the picture's size and tables
    // included, stays whole.
    const std::size_t scan = jpeg.find("\xFF\xDA");
    // Keeps half of what follows the marker: with the scan at byte 600 of 5,000, 600 + 2,200 =
    // 2,800 bytes stay. The end marker makes the file look finished although rows are missing.
    testing_support::write_file(in("cut.jpg"),
                                jpeg.substr(0, scan + (jpeg.size() - scan) / 2) + "\xFF\xD9");
    const Tree signature = {{"id", "sign"}, {"type", "signature"}, {"x", 5},       {"y", 5},
                            {"width", 30},  {"height", 10},        {"rotation", 0}};
    struct Row {
        std::string what;
        Tree guest;
        // Empty keeps the white photo that strip_request put in.
        std::string photo;
        std::size_t images;  // the photo, and the signature when it was drawn
    };
    // A signature that cannot be decoded is left out and the photo remains, hence one image. In
    // the last row there is no guest data, so the signature layer draws nothing and the cut photo
    // is the one image.
    const std::vector<Row> rows{
        {"a signature",
         {{"signature", "data:image/png;base64," + platform::base64_encode(ink)}},
         "",
         2},
        {"an undecodable signature", {{"signature", "data:image/png;base64,AAAA"}}, "", 1},
        {"a signature of the prefix alone", {{"signature", "data:image/png;base64,"}}, "", 1},
        {"a frame cut short", nullptr, in("cut.jpg"), 1},
    };
    for (const Row& row : rows) {
        Tree request = strip_request(Tree::array({signature}), row.guest);
        if (!row.photo.empty())
            request["photos"] = {row.photo};
        const Result<Tree> made = render(request);
        ASSERT_TRUE(made) << row.what << ": " << made.error();
        const testing_support::ProgramRun images =
            testing_support::run_program({"pdfimages", "-list", pdf_of(made)});
        // pdfimages prints two heading lines and then one line for each image, so the page with
        // photo and signature has four line ends.
        EXPECT_EQ(std::count(images.output.begin(), images.output.end(), '\n'), 2 + row.images)
            << row.what << "\n"
            << images.output;
    }
    testing_support::write_file(in("notes.jpg"), "not a picture");
    Tree unreadable = strip_request(Tree::array());
    unreadable["photos"] = {in("notes.jpg")};
    const Result<Tree> refused = render(unreadable);
    ASSERT_FALSE(refused);
    // Only the beginning is fixed, with the file's name and no folder. The reason after the colon
    // is left open.
    EXPECT_TRUE(refused.error().starts_with("Picture notes.jpg could not be read: "))
        << refused.error();
    // JavaScript writes "undefined" when a missing value is put into a text, so this guards
    // against a message whose reason got lost.
    EXPECT_EQ(refused.error().find("undefined"), std::string::npos) << refused.error();
}

// The composite keeps every pixel where it was, turned as the EXIF orientation says, with the
// sticker over it.
TEST_F(Renderer, CompositesKeepTheirPixelsForEachExifOrientation) {
    // Magenta is not among the quarter colours, so it can only come from the sticker.
    write_solid_png(in("sticker.png"), 16, kMagenta);
    struct Row {
        int orientation;
        std::uint32_t width;  // of the turned picture
        std::uint32_t height;
        std::array<Rgb, 4> quarters;  // top left, top right, bottom right, bottom left
    };
    // Orientation 6 asks for a quarter turn clockwise: yellow goes from bottom left to top left
    // and the sides swap to 120 × 240. Orientation 8 turns the other way and brings green there.
    // Orientation 1 leaves all as stored.
    const std::vector<Row> rows{
        {1, 240, 120, {kRed, kGreen, kBlue, kYellow}},
        {6, 120, 240, {kYellow, kRed, kGreen, kBlue}},
        {8, 120, 240, {kGreen, kBlue, kYellow, kRed}},
    };
    for (const Row& row : rows) {
        // The stored pixels are 240 × 120 in each row and only the orientation value differs, so
        // any difference in the result comes from how it is honoured.
        testing_support::write_file(in("photo.jpg"), quarters_jpeg(240, 120, row.orientation));
        const Tree sticker = {{"photoIndex", 0}, {"x", 0.5},      {"y", 0.5},
                              {"width", 0.2},    {"rotation", 0}, {"assetPath", in("sticker.png")}};
        const Result<Tree> made =
            call("composite", {{"photos", {in("photo.jpg")}}, {"stickers", {sticker}}});
        ASSERT_TRUE(made) << made.error();
        const Picture out = decoded_png(made->at("photos")[0].at("path").get<std::string>());
        EXPECT_EQ(out.width, row.width) << row.orientation;
        EXPECT_EQ(out.height, row.height) << row.orientation;
        // In the same order as `Row::quarters`. The sticker spans 0.4 to 0.6 of the width, so the
        // points at 0.25 and 0.75 lie clear of it.
        const std::array<std::pair<double, double>, 4> centres{
            {{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}}};
        for (std::size_t q = 0; q < 4; ++q) {
            const Rgb seen = out.at(centres[q].first, centres[q].second);
            EXPECT_TRUE(booth_test::near(seen, row.quarters[q]))
                << "orientation " << row.orientation << ", quarter " << q << ": " << seen;
        }
        EXPECT_TRUE(booth_test::near(out.at(0.5, 0.5), kMagenta, 4)) << row.orientation;
        // The sticker is square, 0.2 of the width, centred: its left edge lies 0.1 left of the
        // middle.
        const double edge = 0.5 - 0.1;
        // With a width of 240 the edge lies at pixel 96. About two pixels inside it must be
        // magenta and, below, about three outside must not, so a sticker that is too narrow, too
        // wide or moved sideways fails one of the two.
        EXPECT_TRUE(booth_test::near(out.at(edge + 2.0 / row.width, 0.5), kMagenta, 4))
            << row.orientation;
        EXPECT_FALSE(booth_test::near(out.at(edge - 3.0 / row.width, 0.5), kMagenta, 60))
            << row.orientation;
    }
}

}  // namespace
