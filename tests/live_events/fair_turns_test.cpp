// Fair turns on small journals: the order of events after the one served last, the oldest queued
// sheet of each, and the group member whose turn it is.
#include "live_events/fair_turns.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "live_events/intake.hpp"
#include "platform/crypto_sha256.hpp"

namespace {

using live_events::Journal;

// Checks which queued sheet goes next and which group member prints it. Journals are built in
// memory with add, in the order the sheets are meant to have arrived, and fair_pending answers
// with indices into the journal's items. assign_turn writes the chosen member into an item but
// leaves the turn alone; begin_submission is what moves the turn and the last served event. The
// two steps share the journal's configuration, which may be absent.
void add(Journal& journal, const std::string& event, const std::string& sheet_id,
         const std::string& status) {
    live_events::Item item;
    item.key = live_events::key(event, sheet_id);
    item.event_id = event;
    item.sheet = {sheet_id,     "s.pdf", platform::sha256_hex(std::string_view(sheet_id)), 1, 1,
                  std::nullopt, false};
    item.status = status;
    journal.items.push_back(std::move(item));
}

// A null last_event still leaves a configuration in place, which is a different case from a
// journal without one.
Journal with_last_event(std::optional<std::string> last_event) {
    Journal journal;
    journal.config.emplace();
    journal.config->last_event = std::move(last_event);
    return journal;
}

// The event of each chosen item, in order.
std::vector<std::string> order_of(const Journal& journal, const std::vector<std::string>& events) {
    std::vector<std::string> order;
    for (const std::size_t at : live_events::fair_pending(journal, events))
        order.push_back(journal.items[at].event_id + "/" + journal.items[at].sheet.id);
    return order;
}

// With A, B and C watched and B served last, the order starts at C, wraps to A and ends with B. A
// last event that is not in the list gives no starting point, so the list's own order holds.
TEST(FairPending, TheRotationResumesAfterTheEventServedLast) {
    struct Row {
        std::string name;
        std::optional<std::string> last_event;
        bool config;
        std::vector<std::string> order;
    };
    const std::vector<Row> rows{
        {"after B", "B", true, {"C/3", "A/1", "B/2"}},
        {"after C", "C", true, {"A/1", "B/2", "C/3"}},
        {"after A", "A", true, {"B/2", "C/3", "A/1"}},
        {"after an unwatched event", "Z", true, {"A/1", "B/2", "C/3"}},
        {"no last event", std::nullopt, true, {"A/1", "B/2", "C/3"}},
        {"no configuration", "B", false, {"A/1", "B/2", "C/3"}},
    };
    for (const Row& row : rows) {
        // The row without a configuration loses its last event along with it, so "B" has no effect
        // there.
        Journal journal = with_last_event(row.last_event);
        if (!row.config)
            journal.config.reset();
        add(journal, "A", "1", "queued");
        add(journal, "B", "2", "queued");
        add(journal, "C", "3", "queued");
        EXPECT_EQ(order_of(journal, {"A", "B", "C"}), row.order) << row.name;
    }
    EXPECT_TRUE(live_events::fair_pending(with_last_event("A"), {}).empty());
}

// C was served last, so A comes first. A/1 is already submitted, which makes A/4 its oldest queued
// sheet, and A/6 waits for a later round. B has nothing queued, C/3 goes before C/5, and D is not
// in the list of events asked for.
TEST(FairPending, OneOldestQueuedSheetPerEventAndNoneForFinishedEvents) {
    Journal journal = with_last_event("C");
    add(journal, "A", "1", "submitted");
    add(journal, "B", "2", "skipped");
    add(journal, "C", "3", "queued");
    add(journal, "A", "4", "queued");
    add(journal, "C", "5", "queued");
    add(journal, "A", "6", "queued");
    add(journal, "B", "7", "simulated");
    add(journal, "D", "8", "queued");
    EXPECT_EQ(order_of(journal, {"A", "B", "C"}), (std::vector<std::string>{"A/4", "C/3"}));

    // Failed and uncertain sheets are not offered again; only the queued status counts.
    Journal finished = with_last_event("A");
    add(finished, "A", "1", "submitted");
    add(finished, "B", "2", "failed");
    add(finished, "B", "3", "uncertain");
    EXPECT_TRUE(order_of(finished, {"A", "B"}).empty());
}

// Every field is derived from the id but differs from the others, so a value copied into the wrong
// item field shows up.
state::StoredPreset member(const std::string& id) {
    state::StoredPreset preset;
    preset.preset.id = id;
    preset.preset.name = id + " name";
    preset.preset.printer_id = id + "-printer";
    preset.preset.printer_name = id + " printer";
    return preset;
}

// The stored counter may exceed the group size: 4 modulo 3 is 1, which picks "b", and 3 modulo 3
// wraps to "a". Without a configuration the first member is taken.
TEST(AssignTurn, TheMemberAtNextModuloTheGroupWithoutAdvancing) {
    const std::vector<state::StoredPreset> group{member("a"), member("b"), member("c")};
    struct Row {
        std::optional<std::uint64_t> next;  // nothing: no configuration
        std::string chosen;
    };
    for (const Row& row :
         {Row{4, "b"}, Row{0, "a"}, Row{2, "c"}, Row{3, "a"}, Row{std::nullopt, "a"}}) {
        Journal journal = with_last_event(std::nullopt);
        if (row.next)
            journal.config->next = *row.next;
        else
            journal.config.reset();
        add(journal, "A", "1", "queued");
        // Values left from an earlier assignment must be overwritten, not kept.
        journal.items[0].preset_name = "earlier";
        journal.items[0].printer_id = "earlier";
        const state::StoredPreset& chosen = live_events::assign_turn(journal, 0, group);
        EXPECT_EQ(chosen.preset.id, row.chosen);
        const live_events::Item& item = journal.items[0];
        EXPECT_EQ(item.preset_name, row.chosen + " name");
        EXPECT_EQ(item.preset_id, row.chosen);
        EXPECT_EQ(item.printer_id, row.chosen + "-printer");
        EXPECT_EQ(item.printer_name, row.chosen + " printer");
        if (row.next) {
            EXPECT_EQ(journal.config->next, *row.next);
        }
    }
}

// Both sheets get "a" because assigning alone does not use up the turn. Starting B's sheet moves
// the counter from 0 to 1, so A's sheet, assigned again, now gets "b".
TEST(AssignTurn, ASheetThatNeverStartsLeavesTheTurnForTheNext) {
    const std::vector<state::StoredPreset> group{member("a"), member("b")};
    Journal journal = with_last_event(std::nullopt);
    add(journal, "A", "1", "queued");
    add(journal, "B", "2", "queued");
    EXPECT_EQ(live_events::assign_turn(journal, 0, group).preset.id, "a");
    EXPECT_EQ(live_events::assign_turn(journal, 1, group).preset.id, "a");
    live_events::begin_submission(journal, 1, group.size());
    EXPECT_EQ(journal.config->last_event, "B");
    EXPECT_EQ(live_events::assign_turn(journal, 0, group).preset.id, "b");
    // B's sheet is no longer queued once its submission has begun, so only A's is left.
    EXPECT_EQ(order_of(journal, {"A", "B"}), std::vector<std::string>{"A/1"});
}

}  // namespace
