// A hot-folder run over a group of two printers (the photo device and its twin) through the test
// host: files go to the printers in turn, a restart with the same group goes on where the journal
// left the turn and another order starts again at the first, and one refused file ends the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "scratch.hpp"
#include "session_state.hpp"
#include "support/manual_session.hpp"

namespace {

namespace fs = std::filesystem;
using automation_test::names_in;
using automation_test::Scratch;
using automation_test::wait_for;
using manual::Json;

using automation_test::settings_ok;

// The page counts of the documents a queue received from this process, oldest first.
std::vector<int> pages_received(const std::string& queue) {
    std::vector<int> pages;
    for (const fs::path& document : manual::received_documents(queue))
        pages.push_back(manual::page_count(document));
    return pages;
}

std::vector<int> since(const std::vector<int>& now, std::size_t before) {
    return {now.begin() + static_cast<std::ptrdiff_t>(before), now.end()};
}

bool archived_all(const Json& state, std::size_t count) {
    if (state.at("activity").size() < count)
        return false;
    for (const Json& row : state.at("activity"))
        if (row.at("status") != "archived")
            return false;
    return true;
}

// A preset with saved settings on each of the photo device and its twin.
struct GroupRun {
    GroupRun() : session({settings_ok, settings_ok}) {
        photo = session.new_preset("Photo", "photo").at("id");
        session.ok("open_print_settings", {{"presetId", photo}});
        twin = session.new_preset("Twin", "twin").at("id");
        session.ok("open_print_settings", {{"presetId", twin}});
    }
    Json config(const std::vector<std::string>& order, bool include_existing = false) const {
        return {{"presetId", order.front()},
                {"presetIds", order},
                {"incomingFolder", incoming},
                {"sentFolder", sent},
                {"includeExisting", include_existing}};
    }
    // PDFs of the given page counts written aside, then moved into incoming/ together.
    void drop(const std::string& prefix, const std::vector<int>& pages) {
        std::vector<std::string> names;
        for (std::size_t at = 0; at < pages.size(); ++at) {
            const std::string name = prefix + std::to_string(at + 1) + ".pdf";
            manual::write_pdf(scratch / name, pages[at], 100, 150);
            names.push_back(name);
        }
        for (const std::string& name : names)
            fs::rename(scratch / name, fs::path(incoming) / name);
    }
    void stop() {
        session.ok("stop_automation", Json::object());
        wait_for(session, [](const Json& state) { return !state.at("running"); });
    }

    Scratch scratch;
    std::string incoming = scratch.folder("in");
    std::string sent = scratch.folder("sent");
    manual::Session session;
    std::string photo;
    std::string twin;
};

TEST(GroupHost, FilesTakeTurnsAndARestartContinuesTheTurnOfTheSameGroupOnly) {
    GroupRun run;
    const std::size_t photo_before = pages_received("photo").size();
    const std::size_t twin_before = pages_received("twin").size();
    const Json in_order = run.config({run.photo, run.twin});

    EXPECT_EQ(run.session.ok("start_automation", {{"config", in_order}}).at("nextPrinter"), 0);
    run.drop("a", {1, 2, 3, 4});
    Json state = wait_for(run.session, [](const Json& s) { return archived_all(s, 4); });
    ASSERT_TRUE(archived_all(state, 4)) << state;
    EXPECT_EQ(since(pages_received("photo"), photo_before), (std::vector<int>{1, 3}));
    EXPECT_EQ(since(pages_received("twin"), twin_before), (std::vector<int>{2, 4}));
    EXPECT_EQ(state.at("nextPrinter"), 0);
    run.drop("b", {1});
    state = wait_for(run.session, [](const Json& s) { return archived_all(s, 5); });
    EXPECT_EQ(state.at("nextPrinter"), 1) << state;
    run.stop();

    // The same group in the same order goes on at the twin.
    EXPECT_EQ(run.session.ok("start_automation", {{"config", in_order}}).at("nextPrinter"), 1);
    run.drop("c", {2, 1});
    state = wait_for(run.session, [](const Json& s) { return archived_all(s, 7); });
    ASSERT_TRUE(archived_all(state, 7)) << state;
    EXPECT_EQ(since(pages_received("photo"), photo_before), (std::vector<int>{1, 3, 1, 1}));
    EXPECT_EQ(since(pages_received("twin"), twin_before), (std::vector<int>{2, 4, 2}));
    EXPECT_EQ(state.at("nextPrinter"), 1);
    run.stop();

    // The other order is another rotation: it starts at its first printer, the twin.
    const Json reversed = run.config({run.twin, run.photo});
    EXPECT_EQ(run.session.ok("start_automation", {{"config", reversed}}).at("nextPrinter"), 0);
    run.drop("d", {3});
    state = wait_for(run.session, [](const Json& s) { return archived_all(s, 8); });
    ASSERT_TRUE(archived_all(state, 8)) << state;
    EXPECT_EQ(since(pages_received("twin"), twin_before), (std::vector<int>{2, 4, 2, 3}));
    EXPECT_EQ(since(pages_received("photo"), photo_before).size(), 4u);
    EXPECT_EQ(state.at("nextPrinter"), 1);
    run.stop();
    EXPECT_TRUE(names_in(run.incoming).empty());
}

// In a group a refused file ends the run, so that the group never moves on to the next printer
// unnoticed; the file stays in incoming/ and nothing is printed.
TEST(GroupHost, APdfLargerThanThePaperEndsTheRunOfAGroup) {
    GroupRun run;
    const std::size_t photo_before = pages_received("photo").size();
    const std::size_t twin_before = pages_received("twin").size();
    manual::write_pdf(fs::path(run.incoming) / "big.pdf", 1, 300, 400);
    run.session.ok("start_automation", {{"config", run.config({run.photo, run.twin}, true)}});

    const Json ended =
        wait_for(run.session, [](const Json& state) { return !state.at("running"); });
    const std::string reason =
        "Artwork exceeds the selected paper or its fit could not be verified.";
    EXPECT_EQ(ended.at("running"), false);
    EXPECT_EQ(ended.at("error"), reason);
    ASSERT_EQ(ended.at("activity").size(), 1u) << ended;
    EXPECT_EQ(ended.at("activity").at(0).at("status"), "failed");
    EXPECT_EQ(ended.at("activity").at(0).at("message"),
              reason +
                  " The file remains in incoming. Review it in Manual; it will not be retried "
                  "automatically.");
    EXPECT_EQ(names_in(run.incoming), std::vector<std::string>{"big.pdf"});
    EXPECT_EQ(pages_received("photo").size(), photo_before);
    EXPECT_EQ(pages_received("twin").size(), twin_before);
}

}  // namespace
