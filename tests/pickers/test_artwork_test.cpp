// Which test page a request names, and the check of the installed page.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "artwork/test_artwork.hpp"
#include "platform/system_resource_folder.hpp"
#include "support/test_host.hpp"

namespace {

const std::string kMissing = "The bundled test page is missing. Rebuild CORVANTA Print Preview.";

// Reads the page from the source tree, which CORVANTA_SOURCE_DIR has to name when the test runs.
std::filesystem::path shipped_page(const std::string& name) {
    return std::filesystem::path(std::getenv("CORVANTA_SOURCE_DIR")) / "src" / "artwork" /
           "test-artwork" / name;
}

// A program of the build tree finds the resource folder that the build tree mirrors.
TEST(TestArtwork, ResourceFolderOfTheBuildTree) {
    // The link names the running program itself. Taking three parents drops the file name and two
    // folders, so the program has to lie two folders below the build folder.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    const std::filesystem::path build = program.parent_path().parent_path().parent_path();
    Result<std::filesystem::path> folder = platform::resource_folder();
    ASSERT_TRUE(folder) << folder.error();
    // equivalent() asks whether both paths lead to the same folder on disk, so a different
    // spelling or a link on the way does not matter.
    EXPECT_TRUE(std::filesystem::equivalent(*folder, build / "share" / "corvanta-print"));
}

// Kinds are matched exactly, with no trimming or change of case: "size " and "SIZE" are refused.
// An unknown unit is no error: "Cm", " cm" and "" fall back to the inch page.
TEST(TestArtwork, PageNames) {
    struct Case {
        std::string kind;
        std::optional<std::string> unit;
        std::string answer;
    };
    const std::string refused = "error: Choose the size or color test page.";
    // clang-format off
    const std::vector<Case> cases{
        {"color", std::nullopt, "color-test.pdf"},
        {"color", "cm", "color-test.pdf"},
        {"color", "in", "color-test.pdf"},
        {"size", "cm", "size-test-cm.pdf"},
        {"size", std::nullopt, "size-test-in.pdf"},
        {"size", "in", "size-test-in.pdf"},
        {"size", "Cm", "size-test-in.pdf"},
        {"size", " cm", "size-test-in.pdf"},
        {"size", "", "size-test-in.pdf"},
        {"Color", std::nullopt, refused},
        {"SIZE", "cm", refused},
        {"", std::nullopt, refused},
        {"size ", "cm", refused},
    };
    // clang-format on
    for (const Case& c : cases) {
        Result<std::string_view> name = artwork::test_page_name(c.kind, c.unit);
        // Name and error are folded into one string so that a single column of the table covers
        // both; the prefix keeps an error text from passing for a page name.
        EXPECT_EQ(name ? std::string(*name) : "error: " + name.error(), c.answer)
            << c.kind << " " << c.unit.value_or("(none)");
    }
}

// Copies the shipped pages into an empty resource folder, so the check reads the files of the
// source tree and does not depend on what the build has mirrored.
TEST(TestArtwork, ShippedPagesPassTheArtworkCheck) {
    testing_support::TempDir resources;
    std::filesystem::create_directory(resources.path() / "test-artwork");
    for (const char* page : {"color-test.pdf", "size-test-in.pdf", "size-test-cm.pdf"}) {
        std::filesystem::copy_file(shipped_page(page), resources.path() / "test-artwork" / page);
        Result<std::string> path = artwork::test_page_path(resources.path(), page);
        ASSERT_TRUE(path) << page << ": " << path.error();
        EXPECT_EQ(*path, std::filesystem::canonical(resources.path() / "test-artwork" / page));
    }
}

// The page in test-artwork is a link to a file outside that folder. It is still accepted, and the
// answer names the file behind the link, real.pdf, not color-test.pdf.
TEST(TestArtwork, ALinkedPageAnswersItsCanonicalPath) {
    testing_support::TempDir resources;
    std::filesystem::create_directory(resources.path() / "test-artwork");
    std::filesystem::copy_file(shipped_page("color-test.pdf"), resources.path() / "real.pdf");
    std::filesystem::create_symlink(resources.path() / "real.pdf",
                                    resources.path() / "test-artwork" / "color-test.pdf");
    Result<std::string> path = artwork::test_page_path(resources.path(), "color-test.pdf");
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, std::filesystem::canonical(resources.path() / "real.pdf").string());
}

// Whatever is wrong with the installation, the caller gets the same text, so the table needs a
// name for each case but no answer of its own.
TEST(TestArtwork, BrokenInstallationsAreAllMissingPages) {
    struct Case {
        std::string name;
        std::function<void(const std::filesystem::path& folder)> install;
    };
    // Each install step receives the path of a test-artwork folder that does not exist yet. The
    // first case leaves it that way; the others create it before they put anything in it.
    const std::vector<Case> cases{
        {"no test-artwork folder", [](const std::filesystem::path&) {}},
        {"folder without the page",
         [](const std::filesystem::path& folder) { std::filesystem::create_directory(folder); }},
        {"not a PDF",
         [](const std::filesystem::path& folder) {
             std::filesystem::create_directory(folder);
             // The name is right and only the content is wrong, so this case fails only if the
             // bytes are looked at and not just the extension.
             testing_support::write_file(folder / "size-test-in.pdf", "GIF89a not a page");
         }},
        {"empty file",
         [](const std::filesystem::path& folder) {
             std::filesystem::create_directory(folder);
             testing_support::write_file(folder / "size-test-in.pdf", "");
         }},
        {"a folder in its place",
         [](const std::filesystem::path& folder) {
             // create_directories makes test-artwork and, inside it, a folder that bears the
             // page's name: the path exists but is no regular file.
             std::filesystem::create_directories(folder / "size-test-in.pdf");
         }},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so nothing installed by one case is found by the next.
        testing_support::TempDir resources;
        c.install(resources.path() / "test-artwork");
        Result<std::string> path = artwork::test_page_path(resources.path(), "size-test-in.pdf");
        // The prefix makes a page that was wrongly accepted show up in the failure message with
        // its path.
        EXPECT_EQ(path ? "answered " + *path : path.error(), kMissing) << c.name;
    }
}

}  // namespace
