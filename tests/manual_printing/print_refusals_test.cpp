// print_file refusals through the test host: copy counts outside 1 to 99 before any job exists,
// argument errors, and a preset whose printer was removed from the print system.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "rig/test_printers.hpp"
#include "support/manual_session.hpp"

namespace {

using manual::file_snapshot;
using manual::Json;

constexpr const char* settings_ok =
    R"({"kind": "print_settings", "ok": true, "options": {"media": "na_index-4x6-ext_6x8in"}})";
constexpr const char* three_copies =
    R"({"kind": "print_settings", "ok": true, "options": {"media": "na_index-4x6-ext_6x8in", "copies": "3"}})";
constexpr const char* not_installed =
    "The printer saved in this preset is no longer installed. Choose a printer and save its print "
    "settings again.";

// One test here adds and removes a queue, which tests running at the same time on the shared test
// printers must never see: these tests get printers of their own, started before the session.
struct OwnTestPrinters {
    OwnTestPrinters() { test_printers::own_rig(); }
};

class PrintRefusals : public testing::Test {
  protected:
    void SetUp() override {
        manual::write_pdf(pdf, 1, 100, 150);
        id = session.new_preset("Photo", "photo").at("id");
        session.ok("open_print_settings", {{"presetId", id}});
    }
    Json print(const Json& extra) {
        Json arguments{{"filePath", pdf.string()}, {"presetId", id}};
        arguments.update(extra);
        return session.call("print_file", arguments);
    }

    OwnTestPrinters printers;
    manual::Session session{{three_copies, settings_ok}};
    std::filesystem::path pdf = session.home() / "one-page.pdf";
    std::string id;
};

TEST_F(PrintRefusals, CopiesOutsideOneToNinetyNineAreRefusedBeforeAnyJob) {
    const std::size_t received = manual::received_documents("photo").size();
    const auto before = file_snapshot(session.state_file());
    for (int copies : {0, 100, 4000}) {
        EXPECT_EQ(print({{"copies", copies}}), (Json{{"error", "Choose between 1 and 99 copies."}}))
            << copies;
    }
    EXPECT_EQ(file_snapshot(session.state_file()), before);
    EXPECT_EQ(manual::received_documents("photo").size(), received);
}

// A test print whose trial no longer matches the preset is refused before any job is recorded.
TEST_F(PrintRefusals, AStaleCalibrationTrialRecordsNoJob) {
    const auto before = file_snapshot(session.state_file());
    const Json trial{{"adjustment", {{"scalePercent", 100}, {"offsetXmm", 0}, {"offsetYmm", 0}}},
                     {"expectedPreset", std::string(64, '0')},
                     {"artworkSha256", std::string(64, '0')}};
    EXPECT_EQ(print({{"calibration", trial}}),
              (Json{{"error",
                     "The source preset changed. Close calibration and start again with its new "
                     "settings."}}));
    EXPECT_EQ(file_snapshot(session.state_file()), before);
}

TEST_F(PrintRefusals, CopiesThatAreNoCountAreArgumentErrors) {
    const auto before = file_snapshot(session.state_file());
    for (const Json& copies : {Json(-1), Json(2.5), Json("2")}) {
        const std::string text = print({{"copies", copies}}).value("error", "");
        EXPECT_EQ(text.rfind("invalid args `copies` for command `print_file`: ", 0), 0u) << text;
    }
    EXPECT_EQ(file_snapshot(session.state_file()), before);
}

// The print history could not keep such a path: it is refused before any job is recorded, and
// the history still loads afterwards.
TEST_F(PrintRefusals, PathsTheSystemCannotTakeAreRefusedBeforeAnyJob) {
    const std::string folder = session.home().string();
    const struct {
        std::string path;
        std::string text;
    } rows[] = {
        {folder + std::string("/one\0page.pdf", 14),
         "The artwork file is unavailable: Invalid argument (os error 22)"},
        {folder + "/" + std::string(5000, 'p') + ".pdf",
         "The artwork file is unavailable: File name too long (os error 36)"},
    };
    const auto before = file_snapshot(session.state_file());
    for (const auto& row : rows) {
        EXPECT_EQ(session.call("print_file", {{"filePath", row.path}, {"presetId", id}}),
                  (Json{{"error", row.text}}));
    }
    EXPECT_EQ(file_snapshot(session.state_file()), before);
    EXPECT_EQ(print({{"copies", 1}}).value("ok", Json::object()).value("status", ""), "submitted");
}

TEST_F(PrintRefusals, WithoutACountTheSavedSettingsCountIsPrinted) {
    const Json job = print(Json::object()).value("ok", Json::object());
    EXPECT_EQ(job.value("status", ""), "submitted");
    EXPECT_EQ(job.value("copies", 0), 3);
    EXPECT_EQ(manual::page_count(manual::received_documents("photo").back()), 3);
}

TEST_F(PrintRefusals, APresetWhosePrinterWasRemoved) {
    const std::string queue = manual::add_photo_queue("manual-gone-" + std::to_string(::getpid()));
    const std::string gone = session.new_preset("Gone", queue).at("id");
    session.ok("open_print_settings", {{"presetId", gone}});
    manual::remove_queue(queue);

    EXPECT_EQ(session.error("inspect_document", {{"filePath", pdf.string()}, {"presetId", gone}}),
              not_installed);
    EXPECT_EQ(session.error("print_file", {{"filePath", pdf.string()}, {"presetId", gone}}),
              not_installed);
    const Json last = session.saved_state().at("jobs").at(0);
    EXPECT_EQ(last.at("status"), "failed");
    EXPECT_EQ(last.at("message"), not_installed);
    EXPECT_EQ(session.error("open_print_settings", {{"presetId", gone}}), not_installed);
}

}  // namespace
