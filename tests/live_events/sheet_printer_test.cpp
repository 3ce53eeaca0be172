// The watcher's printers through the print bridge against an engine double: what refuses a sheet
// before anything is printed, the request a print carries, and which answers of a print count as
// confirmed.
#include "main/commands/live_events_sheet_printer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "native/fake_engine.hpp"
#include "native/preview_fixtures.hpp"
#include "print_flow/flow_fixtures.hpp"
#include "support/await_task.hpp"

namespace {

using testing_support::FakeEngine;

// Runs the watcher's printer against an engine whose answers the tests choose. Preparing goes
// through the printer list and the inspection; printing happens only when submit() is called on
// the result.
class SheetPrinter : public ::testing::Test {
  protected:
    // The starting state is one in which a sheet would print: the preset's printer is installed
    // and idle, and the inspection reports a one-page document. Each test then changes only what
    // it is about.
    void SetUp() override {
        stored = flow_fixtures::ready_preset(data.path(), "photo", "win-photo", "{}");
        testing_support::write_file(sheet, "%PDF-1.4\n% a sheet\n%%EOF\n");
        engine->install({{"win-photo", "photo", "idle", {}}});
        inspected(testing_support::one_page_document());
    }

    // Replaces the engine's answer to "inspect" from here on. The document is captured by value,
    // because the engine calls the function long after this one has returned.
    void inspected(native::DocumentInfo document) {
        engine->answer("inspect", [document](const json::Tree&) -> Result<json::Tree> {
            return json::Tree{{"ok", true}, {"document", json::to_tree(document)}};
        });
    }

    // Asks for 4 copies each time, the number the print request is later checked for. The printer
    // is a local here, so a test calls submit() on the result after this function has let go of
    // it.
    Result<std::unique_ptr<live_events::PreparedPrint>> prepare(bool allow_clipping) {
        const auto printer =
            app::bridge_sheet_printer(native::Bridge{runtime, engine}, data.path());
        return testing_support::await_task(*runtime,
                                           printer->prepare(stored, sheet, 4, allow_clipping));
    }

    testing_support::TempFolder data;
    // Built from the data folder, so it must stay declared after it: members are initialised in
    // the order of declaration.
    std::filesystem::path sheet = data / "event-spool" / "key.pdf";
    state::StoredPreset stored;
    std::shared_ptr<platform::AsyncRuntime> runtime =
        std::make_shared<platform::AsyncRuntime>(1, 2);
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
};

TEST_F(SheetPrinter, OnlyASubmittedJobThatWasNotCancelledIsConfirmed) {
    struct Case {
        std::string name;
        std::function<Result<json::Tree>(const json::Tree&)> answer;
        bool confirmed;
    };
    // Confirmation needs "submitted" to be true and no cancellation: a missing "submitted" counts
    // as false, and "cancelled" outweighs it. An engine error also ends as a plain false, so the
    // caller gets one answer for everything unconfirmed.
    const std::vector<Case> cases{
        {"submitted",
         [](const json::Tree&) -> Result<json::Tree> {
             return json::Tree{{"ok", true}, {"submitted", true}};
         },
         true},
        {"submitted and cancelled",
         [](const json::Tree&) -> Result<json::Tree> {
             return json::Tree{{"ok", true}, {"submitted", true}, {"cancelled", true}};
         },
         false},
        {"not submitted",
         [](const json::Tree&) -> Result<json::Tree> {
             return json::Tree{{"ok", true}};
         },
         false},
        {"an engine error",
         [](const json::Tree&) -> Result<json::Tree> {
             return fail("The printer stopped answering.");
         },
         false},
    };
    for (const Case& each : cases) {
        engine->answer("print", each.answer);
        auto prepared = prepare(true);
        ASSERT_TRUE(prepared) << each.name << ": " << prepared.error();
        EXPECT_EQ(testing_support::await_task(*runtime, (*prepared)->submit()), each.confirmed)
            << each.name;
    }
    // The last call is the print of the final round, the one answered with an error, so no further
    // engine call followed that failure.
    const FakeEngine::Call print = engine->calls().back();
    ASSERT_EQ(print.operation, "print");
    EXPECT_EQ(print.payload.at("copies"), 4);
    EXPECT_EQ(print.payload.at("acceptMarginClipping"), true);
    EXPECT_EQ(print.payload.at("filePath"), sheet.string());
}

TEST_F(SheetPrinter, ASheetThatCannotBePrintedIsRefusedBeforeAnyPrint) {
    native::DocumentInfo too_big = testing_support::one_page_document();
    too_big.fits = false;
    // A fit the engine could not determine is refused with the same text as a page known to be too
    // large; it is not given the benefit of the doubt.
    native::DocumentInfo unmeasured = testing_support::one_page_document();
    unmeasured.fits = std::nullopt;
    native::DocumentInfo clipped = testing_support::one_page_document();
    clipped.requires_clipping = true;
    const std::string exceeds =
        "Artwork exceeds the selected paper. Choose matching paper or review manually.";
    const std::string margins =
        "Artwork reaches unprintable margins. Preview the sheet and confirm margin clipping, or "
        "choose another preset.";
    const std::vector<std::tuple<std::string, native::DocumentInfo, std::string>> cases{
        {"larger than the paper", too_big, exceeds},
        {"fit unknown", unmeasured, exceeds},
        {"into the margins", clipped, margins},
    };
    for (const auto& [name, document, text] : cases) {
        inspected(document);
        auto prepared = prepare(false);
        ASSERT_FALSE(prepared) << name;
        EXPECT_EQ(prepared.error(), text) << name;
    }
    // The document just refused for its margins is accepted once clipping is allowed, so the
    // refusal came from the missing consent.
    inspected(clipped);
    EXPECT_TRUE(prepare(true));

    // The document and the consent are still good at this point; the stopped queue alone causes
    // the refusal. Only the start of the text is compared, not the reasons after it.
    engine->install({{"win-photo", "photo", "stopped", {"Queue paused"}}});
    auto stopped = prepare(true);
    ASSERT_FALSE(stopped);
    EXPECT_NE(stopped.error().find("Cannot submit to photo"), std::string::npos) << stopped.error();
    // With no printers installed the id saved in the preset finds no match, which has its own text
    // asking for a new choice.
    engine->install({});
    auto gone = prepare(true);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(),
              "The printer saved in this preset is no longer installed. Choose a printer and save "
              "its print settings again.");
    // Covers the whole test, including the preparation that succeeded: preparing alone sends no
    // job.
    for (const std::string& operation : engine->operations())
        EXPECT_NE(operation, "print");
}

}  // namespace
