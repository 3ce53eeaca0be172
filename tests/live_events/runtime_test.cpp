// The live-events runtime: what it publishes into the view, which presets it guards, the poll
// outcomes, the approval list and the preparation slot; and the shared rules of the view records.
#include "live_events/live_events_runtime.hpp"

#include <gtest/gtest.h>

#include "assistant/preset_signature.hpp"

#include <string>
#include <thread>
#include <vector>

namespace {

using live_events::Journal;
using live_events::Runtime;
using live_events::View;

// Numbers run upward in the order of appending, so the highest number stands for the newest entry:
// journal_of(3, 0) holds item-0, item-1 and item-2, with item-2 newest.
Journal journal_of(std::size_t items, std::size_t attempts) {
    Journal journal;
    for (std::size_t n = 0; n < items; ++n) {
        journal.items.emplace_back();
        journal.items.back().key = "item-" + std::to_string(n);
    }
    for (std::size_t n = 0; n < attempts; ++n) {
        journal.attempts.emplace_back();
        journal.attempts.back().id = "attempt-" + std::to_string(n);
    }
    return journal;
}

// The list must hold at least one id, because front() on an empty vector is undefined. The one
// event, "a", starts with neither a check time nor an error, so a later result shows up as a
// change.
View running_view(std::vector<std::string> presets) {
    View view;
    view.running = true;
    // This copy has to come before the move on the next line, which leaves nothing in presets to
    // rely on.
    view.preset_id = presets.front();
    view.preset_ids = std::move(presets);
    view.event_states = {{"a", std::nullopt, std::nullopt}};
    return view;
}

TEST(Runtime, PublishingKeepsTheNewestHundredItemsAndTwoHundredAttemptsNewestFirst) {
    Runtime runtime;
    // Both lists exceed their limit by 50, so both cuts fall at number 50: items 149 down to 50
    // make 100, and attempts 249 down to 50 make 200. Checking both ends catches a wrong order as
    // well as a wrong count.
    Journal journal = journal_of(150, 250);
    // The config is optional and has to exist before next is written through it.
    journal.config.emplace();
    journal.config->next = 4;
    runtime.publish(journal, std::nullopt);
    View view = runtime.view();
    ASSERT_EQ(view.items.size(), 100u);
    EXPECT_EQ(view.items.front().key, "item-149");
    EXPECT_EQ(view.items.back().key, "item-50");
    ASSERT_EQ(view.attempts.size(), 200u);
    EXPECT_EQ(view.attempts.front().id, "attempt-249");
    EXPECT_EQ(view.attempts.back().id, "attempt-50");
    EXPECT_EQ(view.next_printer, 4u);

    // This journal has no config and fewer entries. Publishing replaces the lists instead of
    // merging them, and next_printer falls back to 0 instead of keeping the 4 from before.
    runtime.publish(journal_of(3, 0), std::nullopt);
    view = runtime.view();
    EXPECT_EQ(view.items.size(), 3u);
    EXPECT_TRUE(view.attempts.empty());
    EXPECT_EQ(view.next_printer, 0u);
}

TEST(Runtime, OutsideARunPublishingKeepsWhyTheLastWatchEnded) {
    Runtime runtime;
    // running is left at its default of false, which makes this the state after a watch has ended.
    View ended;
    ended.error = "Account changed. Start watching again.";
    runtime.set_view(ended);
    // With no run going on, a publish without an error leaves the stored text alone; otherwise a
    // refresh of the journal would wipe the reason before it could be read.
    runtime.publish(journal_of(1, 0), std::nullopt);
    EXPECT_EQ(runtime.view().error, ended.error);

    // An error passed in still wins outside a run; just the absence of one is ignored there.
    runtime.publish(journal_of(1, 0), "Printer refused the sheet.");
    EXPECT_EQ(runtime.view().error, "Printer refused the sheet.");

    // During a run the rule is the other way round: a publish without an error means that the last
    // poll went well, so the earlier "Poll failed." has to go.
    runtime.set_view(running_view({"p1"}));
    runtime.publish(journal_of(1, 0), "Poll failed.");
    runtime.publish(journal_of(1, 0), std::nullopt);
    EXPECT_FALSE(runtime.view().error);
}

TEST(Runtime, RunningWatchingGuardsEveryPresetOfItsGroup) {
    Runtime runtime;
    // The same two presets with running off show that the ids alone do not lock anything. The
    // guard depends on the running flag.
    View stopped = running_view({"p1", "p2"});
    stopped.running = false;
    runtime.set_view(stopped);
    EXPECT_FALSE(runtime.running());
    EXPECT_TRUE(runtime.ensure_preset_editable("p1").ok());

    runtime.set_view(running_view({"p1", "p2"}));
    EXPECT_TRUE(runtime.running());
    // p1 is also the view's preset_id, while p2 appears in preset_ids alone, so a guard that
    // compared just preset_id would let p2 through.
    for (const char* preset : {"p1", "p2"}) {
        const Status refused = runtime.ensure_preset_editable(preset);
        ASSERT_FALSE(refused.ok()) << preset;
        EXPECT_EQ(refused.error(), "Stop event watching before changing this preset.");
    }
    // Ids are compared exactly, including case, so "P1" is a different preset from the guarded
    // "p1".
    EXPECT_TRUE(runtime.ensure_preset_editable("P1").ok());
    EXPECT_TRUE(runtime.ensure_preset_editable("p3").ok());
}

TEST(Runtime, EventResultsOverwriteTheirEventAndDropUnknownOnes) {
    Runtime runtime;
    runtime.set_view(running_view({"p1"}));
    // The view knows event "a" alone. A result for "b" must neither add a second state nor touch
    // the check time of "a".
    runtime.event_result("b", "lost");
    View view = runtime.view();
    ASSERT_EQ(view.event_states.size(), 1u);
    EXPECT_FALSE(view.event_states[0].last_checked_at);

    runtime.event_result("a", "first");
    // A result without an error clears "first" but still counts as a check, so last_checked_at
    // stays set.
    runtime.event_result("a", std::nullopt);
    view = runtime.view();
    EXPECT_FALSE(view.event_states[0].error);
    EXPECT_TRUE(view.event_states[0].last_checked_at);
}

TEST(Runtime, StopSetsTheFlagUntilAStartClearsIt) {
    Runtime runtime;
    runtime.request_stop();
    // Asking twice is the same as asking once: a single clear_stop() below is enough to take the
    // request back.
    runtime.request_stop();
    EXPECT_TRUE(runtime.stop_requested());
    EXPECT_FALSE(runtime.running());
    runtime.clear_stop();
    EXPECT_FALSE(runtime.stop_requested());
}

// The values follow the member order of PreviewApproval: account, event, preset, fingerprint,
// source, preview. Two calls with the same arguments give equal approvals, which the replacement
// test builds on.
live_events::PreviewApproval approval(std::string event, std::uint64_t account) {
    return {account, std::move(event), "p1", "f", events_api::Source::Corvanta, "event-preview-1"};
}

TEST(Runtime, ApprovalsReplaceTheirTwinAndKeepTheNewestSixty) {
    Runtime runtime;
    runtime.record_approval(approval("a", 1));
    // This differs from the first approval in the preview id alone, so it takes that one's place.
    // The approval for account 2 that follows is a separate entry, which makes two in the list.
    auto again = approval("a", 1);
    again.preview_id = "event-preview-2";
    runtime.record_approval(again);
    runtime.record_approval(approval("a", 2));
    auto list = runtime.approvals();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].preview_id, "event-preview-2");

    // Two entries plus 70 make 72, so the oldest 12 fall out: both for event "a", then e0 to e9.
    // What remains runs from e10 to e69, oldest first, unlike the items and attempts of the view.
    for (int n = 0; n < 70; ++n)
        runtime.record_approval(approval("e" + std::to_string(n), 1));
    list = runtime.approvals();
    ASSERT_EQ(list.size(), 60u);
    EXPECT_EQ(list.front().event_id, "e10");
    EXPECT_EQ(list.back().event_id, "e69");
}

// The id, sheet id, path, digest and copies all derive from n, so a value mixed from two
// preparations can be recognised by fields that disagree.
live_events::SheetPreparation preparation(int n) {
    live_events::SheetPreparation made;
    made.account = 7;
    made.preset.preset.id = "p1";
    made.document.format = "PDF";
    made.id = "sheet-print-" + std::to_string(n);
    made.event_id = "ev-1";
    made.sheet.id = std::to_string(n);
    made.file_path = "/spool/" + std::to_string(n) + ".pdf";
    // The letter cycles through a to f, so neighbouring numbers get different digests: n = 2 gives
    // 64 times 'c', and n = 6 starts again at 'a'.
    made.digest = std::string(64, static_cast<char>('a' + n % 6));
    // The result stays within 1 to 99: n = 1 gives 2, n = 98 gives 99 and n = 99 gives 1 again.
    made.copies = static_cast<std::uint32_t>(n % 99 + 1);
    return made;
}

TEST(Runtime, ThePreparationSlotKeepsTheLatestAcrossReads) {
    Runtime runtime;
    EXPECT_FALSE(runtime.preparation());
    runtime.replace_preparation(preparation(1));
    // The second pass shows that reading does not empty the slot; the same preparation can be
    // fetched again until another replaces it.
    for (int read = 0; read < 2; ++read) {
        const auto held = runtime.preparation();
        ASSERT_TRUE(held);
        EXPECT_EQ(held->id, "sheet-print-1");
        EXPECT_EQ(held->file_path, "/spool/1.pdf");
        EXPECT_EQ(held->copies, 2u);
    }
    runtime.replace_preparation(preparation(2));
    EXPECT_EQ(runtime.preparation()->id, "sheet-print-2");
    EXPECT_EQ(runtime.preparation()->digest, std::string(64, 'c'));
}

TEST(Runtime, AReadDuringReplacementsIsOneWholePreparation) {
    Runtime runtime;
    // The slot is filled before the writer starts, so a reader that gets in first still finds a
    // preparation.
    runtime.replace_preparation(preparation(0));
    std::thread writer([&] {
        for (int n = 1; n < 2000; ++n)
            runtime.replace_preparation(preparation(n));
    });
    for (int read = 0; read < 2000; ++read) {
        const auto held = runtime.preparation();
        // Leaving the loop, instead of asserting here, makes sure that join() is reached. A fatal
        // assertion would return from the test and destroy a joinable thread, which ends the whole
        // process.
        if (!held)
            break;
        // The number read from the sheet id rebuilds the digest this preparation should have, so
        // the id and the digest are both checked against the same n, whichever replacement was
        // caught.
        const int n = std::stoi(held->sheet.id);
        EXPECT_EQ(held->id, "sheet-print-" + held->sheet.id);
        EXPECT_EQ(held->digest, preparation(n).digest);
    }
    // After the join no write can still be under way, so the last value of the writer's loop,
    // 1999, must be in the slot.
    writer.join();
    ASSERT_TRUE(runtime.preparation());
    EXPECT_EQ(runtime.preparation()->id, "sheet-print-1999");
}

TEST(ViewRecords, AnEmptyViewWritesEveryKeyInOrder) {
    // The comparison is on exact text, so it pins the key order, the defaults, and that empty
    // optionals are written as null instead of being left out.
    EXPECT_EQ(json::to_compact(View{}),
              R"({"running":false,"eventId":null,"eventIds":[],"eventStates":[],"presetId":null,)"
              R"("presetIds":[],"nextPrinter":0,"simulate":false,"error":null,"items":[],)"
              R"("attempts":[],"source":"corvanta","accountId":null})");
}

state::StoredPreset stored_preset() {
    state::StoredPreset preset;
    preset.preset.id = "p1";
    preset.preset.name = "Front desk";
    preset.snapshot_id = "snapshot-1";
    return preset;
}

TEST(ViewRecords, AnApprovalMatchesOnlyItsOwnPreviewOfTheSamePreset) {
    const state::StoredPreset preset = stored_preset();
    live_events::PreviewApproval made{7,
                                      "a",
                                      "p1",
                                      *live_events::preset_fingerprint(preset),
                                      events_api::Source::Corvanta,
                                      "event-preview-1"};
    // Just the snapshot id changes here, and just the name in the next copy. The preset id stays
    // "p1" in both, so a mismatch can come from the fingerprint alone.
    const auto resaved = [&] {
        state::StoredPreset changed = preset;
        changed.snapshot_id = "snapshot-2";
        return changed;
    }();
    const auto renamed = [&] {
        state::StoredPreset changed = preset;
        changed.preset.name = "Back desk";
        return changed;
    }();
    using live_events::PreviewApproval;
    struct Case {
        std::string name;
        std::optional<std::string> event;
        std::string preset_id;
        state::StoredPreset stored;
        events_api::Source source;
        std::optional<std::uint64_t> account;
        std::string preview;
        bool matches;
    };
    const auto corvanta = events_api::Source::Corvanta;
    // The first row matches, and each later row departs from it in a single argument, so a row
    // that wrongly matches points at the one comparison that is missing.
    const std::vector<Case> cases{
        {"same", "a", "p1", preset, corvanta, 7, "event-preview-1", true},
        {"no event", std::nullopt, "p1", preset, corvanta, 7, "event-preview-1", false},
        {"other event", "b", "p1", preset, corvanta, 7, "event-preview-1", false},
        {"other preset", "a", "p2", preset, corvanta, 7, "event-preview-1", false},
        {"other source", "a", "p1", preset, events_api::Source::Emulator, 7, "event-preview-1",
         false},
        {"no account", "a", "p1", preset, corvanta, std::nullopt, "event-preview-1", false},
        {"other account", "a", "p1", preset, corvanta, 8, "event-preview-1", false},
        {"other preview", "a", "p1", preset, corvanta, 7, "event-preview-2", false},
        {"snapshot saved again", "a", "p1", resaved, corvanta, 7, "event-preview-1", false},
        {"renamed", "a", "p1", renamed, corvanta, 7, "event-preview-1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(made.matches(c.event, c.preset_id, c.stored, c.source, c.account, c.preview),
                  c.matches);
    }
    // An absent account is a value of its own and not a wildcard: it matches another absent
    // account but not account 7.
    PreviewApproval anonymous = made;
    anonymous.account.reset();
    EXPECT_FALSE(anonymous.matches("a", "p1", preset, corvanta, 7, "event-preview-1"));
    EXPECT_TRUE(anonymous.matches("a", "p1", preset, corvanta, std::nullopt, "event-preview-1"));
}

TEST(ViewRecords, TheFingerprintIsThePresetSignature) {
    const auto fingerprint = live_events::preset_fingerprint(stored_preset());
    ASSERT_TRUE(fingerprint.ok());
    EXPECT_EQ(fingerprint->size(), 64u);
    EXPECT_EQ(*fingerprint, assistant::preset_signature(stored_preset()));
}

TEST(ViewRecords, ThePageFitRuleInItsOrder) {
    const std::string paper =
        "Artwork exceeds the selected paper. Choose matching paper or review manually.";
    const std::string margins =
        "Artwork reaches unprintable margins. Preview the sheet and confirm margin clipping, or "
        "choose another preset.";
    // The paper check comes first and permission to clip does not lift it, as the second row
    // shows. Margins matter once the artwork fits, and then just when there is clipping that was
    // not allowed.
    const std::vector<std::tuple<bool, bool, bool, std::optional<std::string>>> cases{
        {false, false, false, paper},
        {false, true, true, paper},
        {true, true, false, margins},
        {true, true, true, std::nullopt},
        {true, false, false, std::nullopt}};
    for (const auto& [fits, clipping, allowed, text] : cases) {
        const Status checked = live_events::check_page_fit(fits, clipping, allowed);
        // Success is turned into an empty optional, so passing and refused rows can be compared
        // with the same expected column.
        EXPECT_EQ(checked.ok() ? std::optional<std::string>() : checked.error(), text);
    }
}

}  // namespace
