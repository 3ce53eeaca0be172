// The page's window operations: what the access list grants reaches the window, everything else is
// refused and leaves the window as it was.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "main/app_config.hpp"
#include "main/window_operations.hpp"

namespace {

// Records what the operations asked of the window.
class RecordingWindow final : public platform::WindowControl {
  public:
    // Requests are kept in order and with repeats, so a test can tell one call from two and see an
    // unwanted one.
    void set_fullscreen(bool fullscreen) override { requests.push_back(fullscreen); }
    // The state is that of the latest request: after {true, false} it is false, and a window that
    // was asked nothing counts as not full screen.
    bool is_fullscreen() const override { return !requests.empty() && requests.back(); }
    std::string title() const override { return "CORVANTA Print"; }

    std::vector<bool> requests;
};

// `text` holds the JSON result when `ok` is true and the error message when it is false.
struct Answer {
    bool ok = false;
    std::string text;
};

// Built on first use and then shared, as the tests only read its access list. The asset table is
// empty because no page is loaded here.
const app::AppContext& context() {
    static const app::AppContext built =
        app::create_context(app::build_config(),
                            app::AssetTable{std::span<const app::AssetEntry>()})
            .value();
    return built;
}

// The default label and origin are those of the page that has the grants, so a test names them
// only to leave that page. An empty result means the callback did not run before the operation
// returned.
std::optional<Answer> call(RecordingWindow& window, std::string operation, std::string args,
                           std::string label = "main",
                           std::string origin = "corvanta://localhost") {
    std::optional<Answer> answer;
    app::answer_window_operation(context().access,
                                 {.operation = std::move(operation),
                                  .args_json = std::move(args),
                                  .window_label = std::move(label),
                                  .origin = std::move(origin)},
                                 window, [&answer](bool ok, std::string text) {
                                     // The callback refers to a local variable, so it must have
                                     // run by the time `call` returns.
                                     answer = Answer{ok, std::move(text)};
                                 });
    return answer;
}

TEST(WindowOperations, FullScreenOnAndOffReachTheWindow) {
    RecordingWindow window;
    EXPECT_EQ(call(window, "window:is-fullscreen", "{}")->text, "false");
    const auto on = call(window, "window:set-fullscreen", R"({"fullscreen":true})");
    ASSERT_TRUE(on && on->ok);
    // An operation with nothing to report answers the JSON value null as text, not an empty
    // string.
    EXPECT_EQ(on->text, "null");
    EXPECT_EQ(call(window, "window:is-fullscreen", "{}")->text, "true");
    const auto off = call(window, "window:set-fullscreen", R"({"fullscreen":false})");
    ASSERT_TRUE(off && off->ok);
    // The whole list is compared, so the queries in between are shown to have asked nothing of the
    // window.
    EXPECT_EQ(window.requests, (std::vector<bool>{true, false}));
    // Results are JSON, so the title arrives with its quotation marks.
    EXPECT_EQ(call(window, "window:title", "{}")->text, R"("CORVANTA Print")");
}

TEST(WindowOperations, RefusesWhatIsNotGrantedAndTouchesNothing) {
    // The rows cover four refusals: an operation without a grant, a granted one from a foreign
    // origin or label, a granted one with unusable arguments, and window:is-maximized, which gets
    // a different message from the ungranted ones because this window does not offer it.
    struct Case {
        const char* operation;
        const char* args;
        const char* label;
        const char* origin;
        const char* error;
    };
    // clang-format off
    const Case cases[] = {
        {"window:set-title", R"({"title":"x"})", "main", "corvanta://localhost", "window:set-title is not allowed for this page."},
        {"window:close", "{}", "main", "corvanta://localhost", "window:close is not allowed for this page."},
        {"window:set-size", R"({"width":400,"height":300})", "main", "corvanta://localhost", "window:set-size is not allowed for this page."},
        {"window:set-position", R"({"x":1,"y":1})", "main", "corvanta://localhost", "window:set-position is not allowed for this page."},
        {"window:minimize", "{}", "main", "corvanta://localhost", "window:minimize is not allowed for this page."},
        {"updater:install", "{}", "main", "corvanta://localhost", "updater:install is not allowed for this page."},
        {"window:set-fullscreen", R"({"fullscreen":true})", "main", "https://example.com", "window:set-fullscreen is not allowed for this page."},
        {"window:set-fullscreen", R"({"fullscreen":true})", "other", "corvanta://localhost", "window:set-fullscreen is not allowed for this page."},
        {"window:set-fullscreen", R"({"fullscreen":"yes"})", "main", "corvanta://localhost", "window:set-fullscreen needs \"fullscreen\", true or false."},
        {"window:set-fullscreen", "{}", "main", "corvanta://localhost", "window:set-fullscreen needs \"fullscreen\", true or false."},
        {"window:set-fullscreen", "[true]", "main", "corvanta://localhost", "The arguments of window:set-fullscreen are not a JSON object."},
        {"window:is-maximized", "{}", "main", "corvanta://localhost", "window:is-maximized is not available in this window."},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A new window for each row, so a request let through by one row cannot be blamed on the
        // next.
        RecordingWindow window;
        const auto answer = call(window, c.operation, c.args, c.label, c.origin);
        // A refusal must be answered too: without a callback the page would wait for its result
        // forever.
        ASSERT_TRUE(answer) << c.operation;
        EXPECT_FALSE(answer->ok) << c.operation;
        EXPECT_EQ(answer->text, c.error) << c.operation << " " << c.origin;
        // The message alone would not prove the refusal, since an operation could change the
        // window and still report an error.
        EXPECT_TRUE(window.requests.empty()) << c.operation;
    }
}

}  // namespace
