// booth_save_capture under stress: the host killed with SIGKILL while it writes 30 frames of 3 MiB
// lists, after a restart, no session whose photos are missing; one character over the batch's
// 128 MiB of text is refused before any frame is decoded.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "booth/support_frames.hpp"
#include "booth/support_library.hpp"
#include "support/file_content.hpp"
#include "support/temp_folder.hpp"

namespace {

using booth_test::Json;
using namespace std::chrono_literals;

class CaptureKill : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::write_file(data() / "event-library.json",
                                    Json{{"events", {{{"id", "wedding"}}}}}.dump());
    }
    std::filesystem::path data() const { return home.path() / "data"; }
    std::vector<std::string> arguments() const { return {"--data-dir", data().string()}; }
    std::string save_line(const std::vector<std::string>& frames) const {
        return Json{{"cmd", "booth_save_capture"},
                    {"args", {{"eventId", "wedding"}, {"frames", frames}}}}
            .dump();
    }
    // A photo folder of the store that holds at least `photos` photos.
    bool written(int photos) const {
        std::error_code error;
        for (auto entry = std::filesystem::directory_iterator(data() / "booth-photos", error);
             !error && entry != std::filesystem::directory_iterator(); ++entry) {
            if (std::filesystem::exists(entry->path() /
                                        ("photo-" + std::to_string(photos) + ".jpg")))
                return true;
        }
        return false;
    }

    testing_support::TempFolder home;
};

TEST_F(CaptureKill, AHostKilledWhileWritingListsNoSessionWithMissingPhotos) {
    const std::string frame = booth_test::base64(booth_test::marked_frame(3 * 1024 * 1024));
    const std::string line = save_line(std::vector<std::string>(30, frame));
    {
        testing_support::TestHost host(arguments(), home.path());
        auto answer = std::async(std::launch::async, [&host, &line] { return host.request(line); });
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!written(3) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(written(3));
        host.kill_hard();
        answer.get();
    }
    testing_support::TestHost again(arguments(), home.path());
    const Json listing = booth_test::answer_of(again, R"({"cmd":"booth_sessions"})");
    ASSERT_TRUE(listing.contains("ok")) << listing.dump();
    for (const Json& record : listing["ok"]) {
        for (const Json& photo : record["photos"])
            EXPECT_TRUE(std::filesystem::exists(photo.get<std::string>())) << photo;
    }
}

TEST_F(CaptureKill, OneCharacterOverTheBatchLimitIsRefused) {
    // Eight frames of the largest text fill the batch exactly; the ninth character is one too many.
    std::vector<std::string> frames(8, std::string(16 * 1024 * 1024, 'A'));
    frames.push_back("A");
    testing_support::TestHost host(arguments(), home.path());
    EXPECT_EQ(host.request(save_line(frames)), R"({"error":"Photo batch exceeds 128 MB."})");
    frames.pop_back();
    // Within the batch limit each frame is checked: this text is no Base64 of a JPEG.
    EXPECT_EQ(host.request(save_line(frames)),
              R"({"error":"Expected a JPEG camera frame, up to 12 MB."})");
    EXPECT_FALSE(std::filesystem::exists(data() / "booth-photos"));
}

}  // namespace
