// booth_read_cube and booth_capture_capabilities through the test host: only a ".cube" file of the
// capture store is read, up to its size limit and as UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "booth/support_library.hpp"
#include "support/file_content.hpp"

namespace {

using booth_test::Json;

// Sends one path to booth_read_cube and returns the whole answer, so a test can compare the "ok"
// text as well as the "error" message. Each test starts its own HostSession and lays out its files
// first, because the answer depends on what is on disk at the time of the call. Accepted files are
// compared by content or length, refused ones by their exact message.
Json read_cube(testing_support::HostSession& session, const std::filesystem::path& path) {
    return session.call("booth_read_cube", {{"path", path.string()}});
}

TEST(CaptureFilters, BeforeTheStoreExistsEveryReadAnswersNotFound) {
    testing_support::HostSession session;
    // The extension is right and the file exists, yet the answer is the system's "not found":
    // without a store the request does not get as far as the message about files outside it.
    testing_support::write_file(session.home() / "x.cube", "LUT_3D_SIZE 2\n");
    EXPECT_EQ(read_cube(session, session.home() / "x.cube"),
              Json({{"error", "No such file or directory (os error 2)"}}));
}

TEST(CaptureFilters, OnlyACubeFileOfTheStoreUpToItsLimitIsRead) {
    testing_support::HostSession session;
    const auto store = session.data() / "booth-photos" / "asset-1";
    const std::string table = "TITLE \"Warm\"\nLUT_3D_SIZE 2\n0 0 0\n";
    // Only "warm.CUBE" is accepted later, so case does not matter; the other names contain or
    // resemble the extension without ending in it.
    for (const char* name : {"warm.CUBE", "warm.cube.txt", "warm.cub", "warm.cubes"})
        testing_support::write_file(store / name, table);
    testing_support::write_file(store / "largest.cube", std::string(10'000'000, 'a'));
    testing_support::write_file(store / "over.cube", std::string(10'000'001, 'a'));
    // In UTF-8 the byte E9 opens a three-byte character, but a quote follows it, so the text is
    // invalid.
    testing_support::write_file(store / "latin1.cube", "TITLE \"Caf\xE9\"\n");
    testing_support::write_file(session.home() / "outside.cube", table);
    // This folder's name starts with the store's name, so comparing paths as plain text prefixes
    // would wrongly accept it.
    testing_support::write_file(session.data() / "booth-photos2" / "near.cube", table);

    EXPECT_EQ(read_cube(session, store / "warm.CUBE"), Json({{"ok", table}}));
    const Json largest = read_cube(session, store / "largest.cube");
    ASSERT_TRUE(largest.contains("ok"));
    EXPECT_EQ(largest["ok"].get<std::string>().size(), 10'000'000u);
    const std::string outside = "Import the CUBE filter into this application first.";
    // The row with three ".." steps begins with the store's path but climbs from "asset-1" to the
    // parent of the data folder. "missing.cube" is inside the store with a valid extension, so it
    // gets the system's text instead.
    const struct {
        std::filesystem::path path;
        std::string message;
    } refusals[] = {
        {store / "over.cube", "CUBE filter is too large."},
        {store / "latin1.cube", "CUBE filter must be UTF-8 text."},
        {store / "warm.cube.txt", outside},
        {store / "warm.cub", outside},
        {store / "warm.cubes", outside},
        {session.home() / "outside.cube", outside},
        {store / ".." / ".." / ".." / "outside.cube", outside},
        {session.data() / "booth-photos2" / "near.cube", outside},
        {store / "missing.cube", "No such file or directory (os error 2)"},
    };
    for (const auto& row : refusals)
        EXPECT_EQ(read_cube(session, row.path), Json({{"error", row.message}})) << row.path;
}

TEST(CaptureFilters, CapabilitiesSayTheWebViewTakesThePhotos) {
    testing_support::HostSession session;
    EXPECT_EQ(session.answer_line("booth_capture_capabilities", Json::object()),
              R"({"ok":{"webviewCamera":true,"windowsPrinting":false}})");
}

}  // namespace
