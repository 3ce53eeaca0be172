// kill -9 of the host while it saves a 9 MiB library again and again: after a restart the library
// reads back as one of the saved values, never as a torn file.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "booth/support_library.hpp"
#include "support/temp_folder.hpp"

namespace {

using booth_test::Json;
using namespace std::chrono_literals;

constexpr std::size_t kLibraryBytes = 9 * 1024 * 1024;

// The library of one save, told apart by the letter it is padded with.
Json library_of(char letter) {
    Json library = booth_test::library_of_size(kLibraryBytes);
    std::string& padding = library["padding"].get_ref<std::string&>();
    padding.assign(padding.size(), letter);
    return library;
}

std::string save_line(char letter) {
    return booth_test::request_line("save_booth_library", {{"library", library_of(letter)}});
}

TEST(LibraryKill, AKilledSaveLeavesTheOldOrTheNewLibrary) {
    testing_support::TempDir home;
    const std::vector<std::string> arguments{"--data-dir", (home.path() / "data").string()};
    const std::string saved = R"({"ok":null})";
    const std::array<std::chrono::milliseconds, 3> kill_after{150ms, 400ms, 700ms};
    std::set<char> sent;
    char letter = 'a';
    for (const auto delay : kill_after) {
        testing_support::TestHost host(arguments, home.path());
        sent.insert(letter);
        ASSERT_EQ(host.request(save_line(letter++)), saved);
        std::thread killer([&host, delay] {
            std::this_thread::sleep_for(delay);
            host.kill_hard();
        });
        // Saves until the host is gone; the save in flight may or may not have landed.
        for (;;) {
            sent.insert(letter);
            if (host.request(save_line(letter++)) != saved)
                break;
            if (letter > 'z')
                letter = 'a';
        }
        killer.join();

        testing_support::TestHost restarted(arguments, home.path());
        const std::string answer = restarted.request(R"({"cmd":"booth_library"})");
        ASSERT_EQ(answer.rfind(R"({"ok":{)", 0), 0u) << answer.substr(0, 200);
        const Json library = Json::parse(answer)["ok"];
        const std::string& padding = library["padding"].get_ref<const std::string&>();
        ASSERT_EQ(padding.size(), library_of('a')["padding"].get_ref<const std::string&>().size());
        EXPECT_TRUE(sent.contains(padding.front()));
        EXPECT_EQ(library, library_of(padding.front()));
        EXPECT_EQ(restarted.wait(), 0);
    }
}

}  // namespace
