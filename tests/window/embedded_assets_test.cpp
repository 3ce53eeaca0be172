// Answers of the asset table: the request path rules, the fallback to the index document and the
// media types, over a small built front end compiled in by the same generator as the real one.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "main/embedded_assets.hpp"

namespace app::fixture {
AssetTable fixture_asset_table();
}

namespace {

std::filesystem::path fixture_folder() {
    return std::filesystem::path(std::getenv("CORVANTA_SOURCE_DIR")) / "tests/window/fixture-dist";
}

std::string fixture_file(const std::string& key) {
    std::ifstream in(fixture_folder() / key.substr(1), std::ios::binary);
    EXPECT_TRUE(in) << key;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Row {
    const char* request;
    const char* answered_by;  // key of the fixture file whose bytes come back
    const char* media_type;
};

// clang-format off
constexpr Row rows[] = {
    // The origin's root and the index document.
    {"", "/index.html", "text/html"},
    {"/", "/index.html", "text/html"},
    {"//", "/index.html", "text/html"},
    {"/index.html", "/index.html", "text/html"},
    {"/index", "/index.html", "text/html"},
    // Entries by their keys, one trailing "/" removed, empty components dropped.
    {"/assets/index-BXVK2M21.js", "/assets/index-BXVK2M21.js", "text/javascript"},
    {"/assets/index-BXVK2M21.js/", "/assets/index-BXVK2M21.js", "text/javascript"},
    {"//assets//index-BXVK2M21.js", "/assets/index-BXVK2M21.js", "text/javascript"},
    {"/assets/webviewWindow-DQMXT9Z6.js", "/assets/webviewWindow-DQMXT9Z6.js", "text/javascript"},
    {"/assets/index-DYbtBmgF.css", "/assets/index-DYbtBmgF.css", "text/css"},
    {"/assets/corvanta-logo-BMyECPmD.svg", "/assets/corvanta-logo-BMyECPmD.svg", "image/svg+xml"},
    {"/assets/print-welcome-printers-D9wM75Gn.png", "/assets/print-welcome-printers-D9wM75Gn.png", "image/png"},
    // Backslashes separate components as well.
    {"/assets\\index-BXVK2M21.js", "/assets/index-BXVK2M21.js", "text/javascript"},
    {"\\assets\\index-BXVK2M21.js", "/assets/index-BXVK2M21.js", "text/javascript"},
    // Percent-encoding is decoded before the lookup; bytes that are not UTF-8 become U+FFFD.
    {"/assets/ind%65x-BXVK2M21.js", "/assets/index-BXVK2M21.js", "text/javascript"},
    {"/%E9t%C3%A9.txt", "/\xEF\xBF\xBDt\xC3\xA9.txt", "text/plain"},
    // ".html" appended, then "/index.html" appended.
    {"/about", "/about.html", "text/html"},
    {"/guide", "/guide/index.html", "text/html"},
    {"/guide/", "/guide/index.html", "text/html"},
    // Unknown paths get the index document; the requested path still decides the media type.
    {"/no/such/page", "/index.html", "text/html"},
    {"/missing.css", "/index.html", "text/css"},
    {"/../../etc/passwd", "/index.html", "text/html"},
    // Keys are compared exactly, case included.
    {"/INDEX.HTML", "/index.html", "text/html"},
    {"/Assets/index-BXVK2M21.js", "/index.html", "text/javascript"},
    // Content that names its own kind wins over the extension, except for ".svg".
    {"/assets/photo-data", "/assets/photo-data", "image/png"},
    {"/assets/png-inside.svg", "/assets/png-inside.svg", "image/svg+xml"},
};
// clang-format on

TEST(AssetRequest, AnswersEveryPathByTheRules) {
    const app::AssetTable table = app::fixture::fixture_asset_table();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.request);
        auto answer = app::answer_asset_request(table, row.request);
        ASSERT_TRUE(answer.ok()) << answer.error();
        EXPECT_EQ(answer->bytes, fixture_file(row.answered_by));
        EXPECT_EQ(answer->media_type, row.media_type);
    }
}

TEST(AssetTable, EveryEntryDecompressesToTheBuiltFile) {
    const app::AssetTable table = app::fixture::fixture_asset_table();
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(fixture_folder())) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        const std::string key =
            "/" + std::filesystem::relative(entry.path(), fixture_folder()).generic_string();
        auto bytes = table.lookup(key);
        ASSERT_TRUE(bytes.ok()) << bytes.error();
        ASSERT_TRUE(bytes->has_value()) << key;
        EXPECT_EQ(**bytes, fixture_file(key));
    }
    EXPECT_EQ(table.entries().size(), files);
    EXPECT_FALSE(table.lookup("/assets")->has_value());
}

TEST(AssetTable, ADamagedEntryIsAnErrorNotAnotherFile) {
    static constexpr unsigned char garbage[] = {0x1b, 0xff, 0xff, 0xff, 0x00};
    const std::array<app::AssetEntry, 1> entries{{{"/index.html", garbage, 100}}};
    const app::AssetTable table(entries);
    auto answer = app::answer_asset_request(table, "/");
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "The embedded file /index.html is damaged.");
}

TEST(AssetTable, WithoutAnIndexDocumentUnknownPathsAreNotFound) {
    const app::AssetTable table{std::span<const app::AssetEntry>()};
    auto answer = app::answer_asset_request(table, "/anything");
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "The front end of this build has no index document.");
}

// The program's own table holds this build's front end and starts it from the index document.
TEST(EmbeddedFrontEnd, IndexDocumentNamesScriptAndStylesheetOfTheTable) {
    const app::AssetTable table = app::embedded_asset_table();
    auto index = app::answer_asset_request(table, "/");
    ASSERT_TRUE(index.ok()) << index.error();
    EXPECT_EQ(index->media_type, "text/html");
    EXPECT_NE(index->bytes.find("<title>CORVANTA Print</title>"), std::string::npos);
    for (const auto& entry : table.entries()) {
        auto bytes = table.lookup(entry.key);
        ASSERT_TRUE(bytes.ok() && bytes->has_value()) << entry.key;
        if (entry.key.starts_with("/assets/index-")) {
            EXPECT_NE(index->bytes.find(std::string(entry.key)), std::string::npos) << entry.key;
        }
    }
}

}  // namespace
