// Magnet sheets laid out by the real rendering helper through the test host: thirteen photos of
// three rendered and accepted sessions make two full sheets and, with a flush, a third; a host
// killed while the second sheet is laid out lays that same sheet out once at the next call.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "booth/support_helper_process.hpp"
#include "booth/support_library.hpp"
#include "platform/png_codec.hpp"
#include "support/file_content.hpp"
#include "support/run_program.hpp"
#include "support/temp_folder.hpp"

namespace {

using booth_test::Json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing_support::read_file;
using testing_support::write_file;

std::string png_of(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> bgra(std::size_t{width} * height * 4, 0x70);
    const auto png = platform::png_encode_bgra(bgra, width, height, {}).value();
    return {png.begin(), png.end()};
}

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
    return booth_test::helper_working_in(
        [&folder](const std::string& work) { return work == folder.string(); });
}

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

TEST_F(MagnetSheets, ThirteenPhotosOfThreeSessionsFillTwoSheetsAndAFlushedThird) {
    const std::string small = png_of(120, 80);
    for (int i = 0; i < 13; ++i)
        write_file(photo(i), small);
    testing_support::TestHost host(arguments(), home.path());
    const std::vector<std::vector<int>> sessions{{0, 1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    const std::vector<std::size_t> pending_after{5, 3, 1};
    const std::vector<std::size_t> sheets_after{0, 1, 2};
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
        for (std::size_t i = 0; i < sessions[s].size(); ++i)
            accepted.push_back({{"guestData", settings["guestData"]},
                                {"path", photo(sessions[s][i])},
                                {"photoIndex", i},
                                {"sessionId", id}});
        // Accepting again queues nothing more.
        EXPECT_EQ(call(host, "booth_accept_session", {{"sessionId", id}})["ok"]["queue"],
                  answer["ok"]["queue"]);
    }
    const Json flushed = call(host, "booth_magnet_queue", {{"eventId", "party"}, {"flush", true}});
    ASSERT_TRUE(flushed.contains("ok")) << flushed.dump();
    EXPECT_EQ(flushed["ok"]["pending"], 0);
    ASSERT_EQ(flushed["ok"]["jobs"].size(), 3u);

    Json sources = Json::array();
    const Json final_queue = queue();
    const std::vector<std::size_t> sizes{6, 6, 1};
    for (std::size_t b = 0; b < 3; ++b) {
        const std::string id = final_queue["batches"][b];
        const Json batch = record(id);
        EXPECT_EQ(batch, flushed["ok"]["jobs"][b]);
        ASSERT_EQ(batch["sourcePhotos"].size(), sizes[b]);
        for (const Json& source : batch["sourcePhotos"])
            sources.push_back(source);
        const Json& product = batch["products"][0];
        EXPECT_EQ(product["status"], "ready");
        EXPECT_EQ(product["pages"], sizes[b]);
        EXPECT_EQ(product["assignedPresetId"], "magnet-preset");
        EXPECT_EQ(product["filePath"], (batch_folder(id) / "magnets.pdf").string());
        // Each magnet carries the answers of its own guest.
        const testing_support::ProgramRun text =
            testing_support::run_program({"pdftotext", product["filePath"], "-"});
        ASSERT_EQ(text.exit_code, 0);
        std::vector<std::string> pages;
        for (std::size_t start = 0; start < text.output.size();) {
            const std::size_t end = text.output.find('\f', start);
            pages.push_back(text.output.substr(start, end - start));
            start = end == std::string::npos ? end : end + 1;
        }
        ASSERT_EQ(pages.size(), sizes[b]) << text.output;
        for (std::size_t page = 0; page < sizes[b]; ++page) {
            const Json& guest = batch["sourcePhotos"][page]["guestData"];
            EXPECT_NE(pages[page].find(guest["answers"][0]["value"].get<std::string>()),
                      std::string::npos)
                << pages[page];
        }
    }
    EXPECT_EQ(sources, accepted);
    EXPECT_EQ(laid_out_sheets(), 3u);
    EXPECT_EQ(call(host, "booth_magnet_queue", {{"eventId", "party"}}), flushed);
    EXPECT_EQ(laid_out_sheets(), 3u);
}

TEST_F(MagnetSheets, AHostKilledDuringTheSecondSheetLaysItOutOnceAfterwards) {
    // Large enough that the second sheet's layout is still running when the host is killed.
    const std::string large = png_of(3000, 2000);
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
    std::string second;
    {
        testing_support::TestHost host(arguments(), home.path());
        auto answer = std::async(std::launch::async, [&host] {
            return host.request(R"({"cmd":"booth_magnet_queue","args":{"eventId":"party"}})");
        });
        const auto deadline = Clock::now() + 120s;
        int pid = 0;
        while (pid == 0 && Clock::now() < deadline) {
            const Json now = queue();
            if (now["batches"].size() == 1 && now["inflight"].is_object()) {
                second = now["inflight"]["id"];
                pid = helper_in(batch_folder(second));
            }
            if (pid == 0)
                std::this_thread::sleep_for(2ms);
        }
        ASSERT_NE(pid, 0) << "the second sheet's helper was never seen";
        host.kill_hard();
        answer.get();
    }
    const Json killed = queue();
    ASSERT_EQ(killed["batches"].size(), 1u);
    EXPECT_EQ(killed["inflight"]["id"], second);
    EXPECT_FALSE(std::filesystem::exists(batch_folder(second) / "session.json"));

    testing_support::TestHost again(arguments(), home.path());
    const Json answer = call(again, "booth_magnet_queue", {{"eventId", "party"}});
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    const Json done = queue();
    ASSERT_EQ(done["batches"].size(), 2u);
    EXPECT_EQ(done["batches"][1], second);
    EXPECT_EQ(done["inflight"], nullptr);
    EXPECT_EQ(done["pending"], Json::array());
    EXPECT_EQ(record(second)["sourcePhotos"],
              Json(std::vector<Json>(pending.begin() + 6, pending.end())));
    EXPECT_EQ(laid_out_sheets(), 2u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data() / "booth"),
                            std::filesystem::directory_iterator()),
              2);
}

}  // namespace
