// The commands of the command table that answer a record, through the test host: every record in
// a reply, nested ones too, has its keys in the record's declared order, never sorted.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/file_content.hpp"
#include "support/pdf_file.hpp"
#include "support/test_host.hpp"

namespace {

using Ordered = nlohmann::ordered_json;

// Starts one host session over a seeded journal and a one-page PDF, sends each command of a table
// and compares the keys of one record in the reply with a declared list. The replies are parsed as
// ordered JSON, which keeps the keys as they stand in the text; the plain json type would sort
// them and hide a wrong order. The rows share the session and run from top to bottom, so the rows
// after the stop see what the stop left behind.
const std::vector<std::string> kStateKeys{
    "config",      "running",          "stopping",    "activePresetId", "activePresetIds",
    "nextPrinter", "activePresetName", "currentFile", "activity",       "error"};
const std::vector<std::string> kConfigKeys{"presetId", "presetIds", "incomingFolder", "sentFolder",
                                           "includeExisting"};
// Declared order and sorted order differ from the second key on: sorting would put createdAt
// straight after copies, where filePath belongs.
const std::vector<std::string> kActivityKeys{"copies",   "filePath",   "id",
                                             "fileName", "presetName", "printerName",
                                             "status",   "message",    "createdAt"};
// Serves both the measured source and the document nested in the sized artwork, so the two replies
// have to agree in keys and order.
const std::vector<std::string> kDocumentKeys{
    "format",           "pageCount",          "pages",          "dpiX", "dpiY", "warnings", "fits",
    "requiresClipping", "sourceColorProfile", "colorManagement"};
const std::vector<std::string> kPageKeys{"widthMm", "heightMm", "scaledWidthMm", "scaledHeightMm"};
// A sorted reply would read document, originalName, path and so fail.
const std::vector<std::string> kSizedKeys{"path", "document", "originalName"};

// One claimed file in the journal, so that the state has an activity row.
constexpr const char* kJournal = R"({"version": 1,
 "config": {"presetId": "p1", "presetIds": [], "incomingFolder": "/hot/in",
            "sentFolder": "/hot/sent", "includeExisting": false},
 "entries": [{"copies": 1, "id": "auto-1", "source": "/hot/in/a.pdf", "incomingFolder": "/hot/in",
              "sentFolder": "/hot/sent",
              "stamp": {"len": 5, "modifiedNs": 1760000000123456789,
                        "device": 1760000000000000000, "inode": 42},
              "sha256": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
              "extension": "pdf", "presetName": "Glossy", "printerName": "q1", "presetId": "p1",
              "status": "archived", "message": "Archived.", "createdAt": 1760000000123,
              "archiveDestination": "/hot/sent/a.pdf"}],
 "rotationIds": ["p1"], "nextPrinter": 0})";

// The references count the strings from 1: the catalog points at the second, the page tree at the
// third, and the page back at its parent. Moving a string means renumbering them. The page has no
// content, since the test looks at keys and not at a drawing.
std::string one_page_pdf() {
    return testing_support::pdf_file({"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"});
}

// Walks the record in stored order, which for ordered JSON is the order of the text. On an array
// the keys would be the indexes "0", "1" and so on, so a pointer that lands on a list instead of a
// record fails the comparison.
std::vector<std::string> keys_of(const Ordered& record) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : record.items())
        keys.push_back(key);
    return keys;
}

// One command and the single record looked at in its reply. The rows below fill it by position, so
// a moved field means reordering them all. The arguments are plain JSON, because the order of keys
// in a request is not under test.
struct Row {
    const char* name;
    std::string command;
    nlohmann::json arguments;
    Ordered::json_pointer record;  // within the answered value
    std::vector<std::string> keys;
};

TEST(RecordReplies, EveryRecordKeepsItsDeclaredKeyOrder) {
    // The activity rows depend on this journal: with no entry in it there would be no /activity/0
    // to look at.
    testing_support::HostSession session(
        {.dialog_answers = std::nullopt, .seed = [](const std::filesystem::path& data) {
             std::filesystem::create_directories(data);
             testing_support::write_file(data / "automation.json", kJournal);
         }});
    const std::filesystem::path artwork = session.home() / "Poster.pdf";
    // The artwork commands get only a path, so the file has to be on disk before the first of them
    // is sent.
    testing_support::write_file(artwork, one_page_pdf());
    const nlohmann::json info = {{"filePath", artwork.string()}};
    const nlohmann::json sized = {
        {"filePath", artwork.string()}, {"mode", "width"}, {"widthMm", 100}};
    using Pointer = Ordered::json_pointer;
    // An empty pointer means the answered value itself. Each row sends its command anew, so
    // stop_automation runs twice, the second time on an already stopped state, and the stop rows
    // come after those that read the state before it.
    const std::vector<Row> rows{
        {"hot-folder state", "get_automation_state", nlohmann::json::object(), Pointer(""),
         kStateKeys},
        {"its configuration", "get_automation_state", nlohmann::json::object(), Pointer("/config"),
         kConfigKeys},
        {"its activity row", "get_automation_state", nlohmann::json::object(),
         Pointer("/activity/0"), kActivityKeys},
        {"state after a stop", "stop_automation", nlohmann::json::object(), Pointer(""),
         kStateKeys},
        {"activity row after a stop", "stop_automation", nlohmann::json::object(),
         Pointer("/activity/0"), kActivityKeys},
        {"measured source", "artwork_source_info", info, Pointer(""), kDocumentKeys},
        {"its page", "artwork_source_info", info, Pointer("/pages/0"), kPageKeys},
        {"sized artwork", "artwork_source_prepare", sized, Pointer(""), kSizedKeys},
        {"its document", "artwork_source_prepare", sized, Pointer("/document"), kDocumentKeys},
        {"its document's page", "artwork_source_prepare", sized, Pointer("/document/pages/0"),
         kPageKeys},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string line = session.answer_line(row.command, row.arguments);
        const Ordered answer = Ordered::parse(line);
        // An error reply has no "ok", and the whole line is printed to show what came instead.
        ASSERT_TRUE(answer.contains("ok")) << line;
        const Ordered& value = answer.at("ok");
        // Checked first because at() throws on a pointer that leads nowhere, which would hide the
        // reply line.
        ASSERT_TRUE(value.contains(row.record)) << line;
        // Whole lists are compared, so a missing, an extra and a swapped key each fail.
        EXPECT_EQ(keys_of(value.at(row.record)), row.keys) << line;
    }
}

}  // namespace
