// The print bridge against an engine double: what each kind of failure becomes, where the engine
// runs, and the printer lookups.
#include "native/bridge.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "fake_engine.hpp"
#include "support/await_task.hpp"

namespace {

using testing_support::await_task;
using testing_support::FakeEngine;

// Starts with a blank because it is appended directly to the error text before it.
constexpr std::string_view sentence =
    " Submission could not be verified. Check Print Center before retrying to avoid printing a "
    "duplicate.";

// Couples the bridge to a scripted engine on a real runtime, so that threading and error wording
// are tested without a printer.
class Bridge : public testing::Test {
  protected:
    // Blocks the calling test until the bridge has answered. The default request is empty, which
    // is enough where only the reply matters. The path is that of the running program on Linux;
    // the answers come from the engine double.
    Result<native::HelperResponse> invoke(const std::string& operation,
                                          native::HelperRequest request = {}) {
        return await_task(*runtime,
                          native::invoke(bridge, "/proc/self/exe", operation, std::move(request)));
    }

    // The first number gives a single worker. EngineRunsOnThePoolWhileTheWorkerStaysFree depends
    // on it: with more workers, another could serve the second task even if the engine blocked
    // one.
    std::shared_ptr<platform::AsyncRuntime> runtime =
        std::make_shared<platform::AsyncRuntime>(1, 2);
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    native::Bridge bridge{runtime, engine};
};

struct FailureCase {
    const char* name;
    std::string operation;
    FakeEngine::Answer answer;
    std::string expected;
};

// The warning about an unverified submission is added when the operation is exactly "print" and
// its outcome is unknown, after a crash or an unreadable reply. A refusal returned by the engine
// is a definite answer and passes through word for word. "Print" with a capital is a different
// operation and gets no warning.
TEST_F(Bridge, WordsEachFailureByItsKindAndOperation) {
    // An exception, unlike a returned failure, reaches the caller with the prefix "The background
    // task failed: ".
    const auto throws = [](const json::Tree&) -> Result<json::Tree> {
        throw std::runtime_error("driver crashed");
    };
    const auto refuses = [](const json::Tree&) -> Result<json::Tree> {
        return fail("Windows did not accept the print document. Check the queue before retrying.");
    };
    // A reply that claims submission but lacks "ok" cannot be read as a response, so even its
    // "submitted" is not relied on.
    const auto no_ok = [](const json::Tree&) -> Result<json::Tree> {
        return json::Tree{{"submitted", true}};
    };
    const std::string crashed = "The background task failed: driver crashed";
    // clang-format off
    const std::vector<FailureCase> cases{
        {"task failure of print", "print", throws, crashed + std::string(sentence)},
        {"task failure of inspect", "inspect", throws, crashed},
        {"task failure of Print", "Print", throws, crashed},
        {"engine refusal of print", "print", refuses, "Windows did not accept the print document. Check the queue before retrying."},
        {"unreadable reply of print", "print", no_ok, "missing field `ok`" + std::string(sentence)},
        {"unreadable reply of preview", "preview", no_ok, "missing field `ok`"},
    };
    // clang-format on
    for (const FailureCase& each : cases) {
        // Sets the answer anew for each case, since "print" occurs three times with a different
        // outcome.
        engine->answer(each.operation, each.answer);
        const auto response = invoke(each.operation);
        ASSERT_FALSE(response) << each.name;
        EXPECT_EQ(response.error(), each.expected) << each.name;
    }
}

// A reply with "ok" false is still a successful result here: the bridge only reports that it could
// read the reply, and the caller has to look at ok, submitted and error. A missing "submitted"
// reads as false.
TEST_F(Bridge, AnswersTheResponseUnjudged) {
    engine->answer("print", [](const json::Tree&) -> Result<json::Tree> {
        return json::Tree{{"ok", false}, {"error", "paper out"}, {"spoolJobId", 7}};
    });
    const auto response = invoke("print");
    ASSERT_TRUE(response) << response.error();
    EXPECT_FALSE(response->ok);
    EXPECT_FALSE(response->submitted);
    EXPECT_EQ(response->error, "paper out");
}

TEST_F(Bridge, HandsTheEngineTheRequestAsJson) {
    engine->answer("inspect", [](const json::Tree&) -> Result<json::Tree> {
        return json::Tree{{"ok", true}};
    });
    native::HelperRequest request;
    request.printer_name = "photo";
    request.copies = 2;
    ASSERT_TRUE(invoke("inspect", request));
    const auto calls = engine->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].payload, *native::to_json(request));
}

TEST_F(Bridge, RefusesAPayloadThatCannotBecomeJsonWithoutCallingTheEngine) {
    native::HelperRequest request;
    // The byte 0xff never occurs in valid UTF-8, so this path cannot be written as JSON. The
    // escape ends at the dot, which is not a hex digit.
    request.file_path = "/tmp/\xff.pdf";
    const auto response = invoke("print", request);
    ASSERT_FALSE(response);
    // The error comes without the warning about duplicates, although the operation is "print": the
    // engine was never called, so nothing can have been submitted.
    EXPECT_EQ(response.error(), "`filePath` is not valid Unicode text");
    EXPECT_TRUE(engine->calls().empty());
}

// The engine blocks one pool thread; the only worker keeps serving other tasks meanwhile.
TEST_F(Bridge, EngineRunsOnThePoolWhileTheWorkerStaysFree) {
    std::promise<void> release;
    // A shared future can be copied into the answer and waited on through a const copy, which a
    // plain future does not allow.
    auto gate = release.get_future().share();
    engine->answer("print", [gate](const json::Tree&) -> Result<json::Tree> {
        gate.wait();
        return json::Tree{{"ok", true}, {"submitted", true}};
    });
    // Started without waiting for it. Awaiting the print here would never end, because the gate is
    // opened further down by this same thread.
    auto printing = testing_support::start_task(
        *runtime, native::invoke(bridge, "/proc/self/exe", "print", native::HelperRequest{}));
    // The lambda is kept in a named variable because a coroutine made from a lambda uses the
    // closure object while it runs, so the closure has to outlive the task.
    auto worker_thread = [&]() -> platform::Task<std::thread::id> {
        co_return std::this_thread::get_id();
    };
    // This task can finish only if the single worker is free while the engine is blocked. It also
    // yields the worker's thread id for the comparison at the end.
    const std::thread::id worker = await_task(*runtime, worker_thread());
    // A zero wait merely asks for the state: the print has to be pending still, as the gate is
    // closed.
    EXPECT_EQ(printing.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

    release.set_value();
    const auto response = testing_support::finished(printing);
    ASSERT_TRUE(response) << response.error();
    EXPECT_TRUE(response->submitted);
    ASSERT_EQ(engine->calls().size(), 1u);
    EXPECT_NE(engine->calls()[0].thread, worker);
}

// Whether the reply carries a profile decides the outcome, not its "ok": true without a profile is
// an error, while false with a profile gives the profile.
TEST_F(Bridge, ProfileInspectionNeedsTheProfileInTheReply) {
    engine->answer("inspect-profile", [](const json::Tree&) -> Result<json::Tree> {
        return json::Tree{{"ok", true}};
    });
    auto missing =
        await_task(*runtime, native::inspect_profile(bridge, "/proc/self/exe", "/profiles/a.icc"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "The native ICC inspector did not return profile details.");
    // Pins the payload too: the profile path is its only key, without the fields of a print
    // request.
    EXPECT_EQ(engine->calls().at(0).payload, (json::Tree{{"profilePath", "/profiles/a.icc"}}));

    engine->answer("inspect-profile", [](const json::Tree&) -> Result<json::Tree> {
        return json::Tree{{"ok", false},
                          {"profile",
                           {{"name", "a.icc"},
                            {"colorSpace", "RGB"},
                            {"deviceClass", "prtr"},
                            {"usableForPrinting", true},
                            {"incompatibilityReason", nullptr}}}};
    });
    auto found =
        await_task(*runtime, native::inspect_profile(bridge, "/proc/self/exe", "/profiles/a.icc"));
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(found->name, "a.icc");
    EXPECT_TRUE(found->usable_for_printing);
}

// Uses invoke_payload, which takes ready-made JSON instead of a HelperRequest. The engine must see
// an empty object, not null.
TEST_F(Bridge, ProfilePathsTakeAnEmptyObject) {
    engine->answer("profile-paths", [](const json::Tree& payload) -> Result<json::Tree> {
        EXPECT_EQ(payload, json::Tree::object());
        return json::Tree{{"ok", true}, {"profilePaths", {"/srgb.icc"}}};
    });
    auto response = await_task(
        *runtime,
        native::invoke_payload(bridge, "/proc/self/exe", "profile-paths", json::Tree::object()));
    ASSERT_TRUE(response) << response.error();
    EXPECT_EQ(response->profile_paths, std::vector<std::string>{"/srgb.icc"});
}

// The id is compared exactly, so "WIN-B" does not find "win-b". When two printers share an id the
// first in the list wins, here "second" before "third".
TEST_F(Bridge, FindsThePresetsPrinterByExactId) {
    engine->install({{"win-a", "first", "idle", {}},
                     {"win-b", "second", "idle", {}},
                     {"win-b", "third", "idle", {}}});
    auto found = await_task(*runtime, native::printer(bridge, "win-b"));
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(found->name, "second");

    auto missing = await_task(*runtime, native::printer(bridge, "WIN-B"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(),
              "The printer saved in this preset is no longer installed. Choose a printer and save "
              "its print settings again.");
}

TEST(PrintOutcomeUncertain, AppendsTheSentenceOnlyForPrint) {
    EXPECT_EQ(native::print_outcome_uncertain("print", "Lost."), "Lost." + std::string(sentence));
    EXPECT_EQ(native::print_outcome_uncertain("Print", "Lost."), "Lost.");
    EXPECT_EQ(native::print_outcome_uncertain("thumbnail", "Lost."), "Lost.");
}

}  // namespace
