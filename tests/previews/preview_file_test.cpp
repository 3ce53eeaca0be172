// preview_file in process against the test printers, with a viewer double that records what the
// desktop would have opened: the kept PDF, the refusals before the engine runs, and a viewer that
// cannot open the file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>

#include "main/app_config.hpp"
#include "main/command_handler.hpp"
#include "main/commands/preview_commands.hpp"
#include "main/commands/print_bridge.hpp"
#include "main/startup.hpp"
#include "main/test_host_scripted_dialogs.hpp"
#include "support/manual_session.hpp"
#include "support/test_host.hpp"

namespace {

using manual::Json;
using namespace std::chrono_literals;

constexpr const char* settings_ok =
    R"({"kind": "print_settings", "ok": true, "options": {"media": "na_index-4x6-ext_6x8in"}})";
constexpr const char* viewer_unavailable =
    "The preview was saved, but Windows could not open its PDF viewer.";

// The engine of the test printers, with the preview's reply rewritten on its way back.
class RewritingEngine final : public native::Engine {
  public:
    // An output of nullopt removes "outputPath" from the preview's reply; a value replaces it.
    RewritingEngine(std::shared_ptr<native::Engine> engine, std::optional<std::string> output)
        : engine_(std::move(engine)), output_(std::move(output)) {}
    Result<json::Tree> run(const std::filesystem::path& program, const std::string& operation,
                           json::Tree payload) override {
        // The wrapped engine does its work first, so a PDF really is written and just the path
        // reported for it changes. A failed reply and the replies of other operations pass through
        // unchanged.
        Result<json::Tree> reply = engine_->run(program, operation, std::move(payload));
        if (reply && operation == "preview") {
            if (output_)
                (*reply)["outputPath"] = *output_;
            else
                reply->erase("outputPath");
        }
        return reply;
    }
    Result<std::vector<native::Printer>> printers() override { return engine_->printers(); }
    Result<std::string> printer_identity(const std::string& name) override {
        return engine_->printer_identity(name);
    }

  private:
    std::shared_ptr<native::Engine> engine_;
    std::optional<std::string> output_;
};

// Links a coroutine to a test thread that blocks on a future: it awaits the task and puts the
// result into the promise. The promise is shared, so it is still there to be set if the test has
// stopped waiting.
template <class T>
platform::Task<void> deliver(platform::Task<Result<T>> task,
                             std::shared_ptr<std::promise<Result<T>>> answered) {
    answered->set_value(co_await std::move(task));
}

// Records the path before answering with a fixed outcome, so an attempt that is reported as failed
// can still be examined.
class RecordingOpener final : public platform::DocumentOpener {
  public:
    explicit RecordingOpener(bool opens) : opens_(opens) {}
    bool open(const std::filesystem::path& path) override {
        std::lock_guard hold(mutex_);
        opened_.push_back(path);
        return opens_;
    }
    // Returns a copy taken under the lock, so the test thread can read the list while a command on
    // another thread may be adding to it.
    std::vector<std::filesystem::path> opened() {
        std::lock_guard hold(mutex_);
        return opened_;
    }

  private:
    const bool opens_;
    std::mutex mutex_;
    std::vector<std::filesystem::path> opened_;
};

// The text goes through a shell, which is why callers put paths in quotes. Output is discarded and
// just exit status 0 counts as success, so a tool that is not installed counts as a failure.
bool command_succeeds(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Gives an empty list when the folder does not exist. The order of directory_iterator is
// unspecified, so callers compare counts or look at a lone entry.
std::vector<std::filesystem::path> previews_in(const std::filesystem::path& data) {
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::exists(data / "previews"))
        return files;
    for (const auto& entry : std::filesystem::directory_iterator(data / "previews"))
        files.push_back(entry.path());
    return files;
}

// Runs the command handler inside the test process, with the viewer replaced by a RecordingOpener.
// A test has to call start() before anything else, because the opener, the back end, the context
// and the handler do not exist until then.
class PreviewFile : public testing::Test {
  protected:
    // Returns void because the ASSERT macros need it. A failed assertion leaves this function but
    // not the test that called it.
    void start(bool viewer_opens) {
        manual::use_test_printers();
        manual::write_pdf(pdf, 3, 100, 150);
        auto dialogs = app::ScriptedDialogs::from_text(std::string(settings_ok) + "\n");
        ASSERT_TRUE(dialogs) << dialogs.error();
        auto started = app::start_backend({app::build_config().identifier, data});
        ASSERT_TRUE(started) << started.error();
        opener = std::make_shared<RecordingOpener>(viewer_opens);
        backend = *started;
        // The context takes the opener and the back end as they are now, so both must be set
        // before it, and the handler is built from the finished context.
        context = app::CommandContext{runtime, backend, *dialogs, opener, app::cups_print_system};
        handler.emplace(context);
    }
    // The handler goes first and the runtime is stopped while the temporary folder and the back
    // end still exist. This also works after a start() that failed early, when the handler is
    // still empty.
    void TearDown() override {
        handler.reset();
        runtime->stop();
    }

    app::CommandReply call(const std::string& command, const Json& arguments) {
        // The callback owns a share of the promise, so a reply that comes after the 60-second wait
        // still has somewhere to go.
        auto answered = std::make_shared<std::promise<app::CommandReply>>();
        auto future = answered->get_future();
        handler->invoke(command, arguments,
                        [answered](app::CommandReply reply) { answered->set_value(reply); });
        if (future.wait_for(60s) != std::future_status::ready)
            return fail("no answer from " + command);
        return future.get();
    }
    // A refused command is recorded as a failure without stopping the test, and the caller gets a
    // default Json. Callers that go on to read fields directly would find none.
    Json ok(const std::string& command, const Json& arguments) {
        app::CommandReply reply = call(command, arguments);
        EXPECT_TRUE(reply) << command << ": " << (reply ? "" : reply.error());
        return reply ? reply->tree() : Json();
    }
    // Looks the identifier up by queue name, since the tests know the names and not the
    // identifiers. An unknown queue gives "".
    std::string printer_id(const std::string& queue) {
        for (const Json& printer : ok("get_printers", Json::object())) {
            if (printer.at("name") == queue)
                return printer.at("id");
        }
        return "";
    }
    // Without settings the preset stays in the state that preview_file refuses; with them it is
    // ready to use.
    std::string preset(const std::string& name, bool with_settings) {
        const Json form{{"name", name}, {"printerId", printer_id("photo")}};
        const std::string id = ok("save_preset", {{"preset", form}}).at("id");
        if (with_settings)
            ok("open_print_settings", {{"presetId", id}});
        return id;
    }
    app::CommandReply preview(const std::string& preset_id, const std::filesystem::path& file) {
        return call("preview_file", {{"filePath", file.string()}, {"presetId", preset_id}});
    }

    // Must come before data and pdf, which take their paths from it. Being declared first it is
    // also destroyed last, after the handler, the context and the back end.
    testing_support::TempDir home;
    std::filesystem::path data = home.path() / "data";
    std::filesystem::path pdf = home.path() / "artwork.pdf";
    std::shared_ptr<platform::AsyncRuntime> runtime = std::make_shared<platform::AsyncRuntime>();
    std::shared_ptr<RecordingOpener> opener;
    std::shared_ptr<app::Backend> backend;
    app::CommandContext context;
    std::optional<app::CommandHandler> handler;
};

TEST_F(PreviewFile, EachPreviewIsANewKeptPdfThatTheViewerIsHanded) {
    start(true);
    const std::string id = preset("Photo", true);

    const Json first = ok("preview_file", {{"filePath", pdf.string()}, {"presetId", id}});
    const Json second = ok("preview_file", {{"filePath", pdf.string()}, {"presetId", id}});

    // Checked before the fields are read, because ok() hands back a default Json after a failure.
    ASSERT_TRUE(first.is_object() && second.is_object());
    const std::filesystem::path path = first.at("path").get<std::string>();
    EXPECT_NE(first.at("path"), second.at("path"));
    // Equality with its own canonical form means that the reported path is absolute, exists and
    // holds no links or dot segments.
    EXPECT_EQ(path, std::filesystem::canonical(path));
    EXPECT_EQ(path.parent_path(), std::filesystem::canonical(data / "previews"));
    // rfind with start position 0 can match at the very beginning and nowhere else, so this is a
    // prefix check.
    EXPECT_EQ(path.filename().string().rfind("preview-", 0), 0u) << path;
    EXPECT_EQ(path.extension(), ".pdf");
    EXPECT_EQ(first.at("document").at("pageCount"), 3);
    EXPECT_EQ(previews_in(data).size(), 2u);
    EXPECT_TRUE(command_succeeds("qpdf --check '" + path.string() + "'"));
    EXPECT_TRUE(command_succeeds("pdfinfo '" + path.string() + "'"));
    // The comparison includes order: the viewer was handed each preview once, in the order of the
    // two requests.
    const std::vector<std::filesystem::path> opened{path, second.at("path").get<std::string>()};
    EXPECT_EQ(opener->opened(), opened);
}

// The command answers with an error although its file is complete. The single file left in the
// folder is the one the viewer was given, and qpdf still accepts it.
TEST_F(PreviewFile, AViewerThatCannotOpenItLeavesThePreviewSaved) {
    start(false);
    const std::string id = preset("Photo", true);

    const app::CommandReply reply = preview(id, pdf);

    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), viewer_unavailable);
    const auto kept = previews_in(data);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(opener->opened(), std::vector<std::filesystem::path>{kept.front()});
    EXPECT_TRUE(command_succeeds("qpdf --check '" + kept.front().string() + "'"));
}

// "a b" is refused for its form, while "unknown" is well formed and matches no preset. The
// relative path is paired with a ready preset, so that the path alone can be the reason.
TEST_F(PreviewFile, RefusalsComeBeforeTheEngineAndTheFolder) {
    start(true);
    const std::string unset = preset("Unset", false);
    const std::string saved = preset("Photo", true);
    // clang-format off
    const struct {
        std::string preset;
        std::filesystem::path file;
        std::string text;
    } rows[] = {
        {saved, "artwork.pdf", "Choose a local PDF, PNG or JPEG file using Browse."},
        {unset, pdf, "Save Print Settings for this preset before previewing or printing."},
        {"a b", pdf, "Invalid preset identifier."},
        {"unknown", pdf, "That preset no longer exists. Choose or create a preset."},
    };
    // clang-format on
    for (const auto& row : rows) {
        const app::CommandReply reply = preview(row.preset, row.file);
        ASSERT_FALSE(reply) << row.text;
        EXPECT_EQ(reply.error(), row.text);
    }
    // The folder itself is missing, not just empty, so these checks run before it is created.
    EXPECT_FALSE(std::filesystem::exists(data / "previews"));
    EXPECT_TRUE(opener->opened().empty());
}

// Calls app::preview_file directly instead of going through the handler, because the engine has to
// be swapped in the bridge. One round leaves the path out of the reply and the other names a file
// outside the previews folder.
TEST_F(PreviewFile, AnEngineThatWroteElsewhereIsNotBelievedAndTheFileStays) {
    start(true);
    const std::string id = preset("Photo", true);
    const std::optional<std::string> outputs[] = {std::nullopt,
                                                  (home.path() / "other.pdf").string()};
    for (const auto& output : outputs) {
        // A new bridge for each round, so the wrapper goes around the engine of the test printers
        // and not around the previous round's wrapper.
        native::Bridge bridge = app::print_bridge(context);
        bridge.engine = std::make_shared<RewritingEngine>(bridge.engine, output);
        auto answered = std::make_shared<std::promise<Result<app::PreviewResult>>>();
        auto future = answered->get_future();
        runtime->spawn(
            deliver(app::preview_file(bridge, backend, opener, pdf.string(), id), answered));
        ASSERT_EQ(future.wait_for(60s), std::future_status::ready);
        const Result<app::PreviewResult> result = future.get();
        ASSERT_FALSE(result) << output.value_or("no outputPath");
        EXPECT_EQ(result.error(),
                  "The native print component returned an unexpected preview path.");
    }
    // One file from each of the two rounds: a reply that is refused does not delete what the
    // engine wrote, and the viewer is not called.
    EXPECT_EQ(previews_in(data).size(), 2u);
    EXPECT_TRUE(opener->opened().empty());
}

TEST_F(PreviewFile, WaitsForTheBackEndLockHeldByAPrint) {
    start(true);
    const std::string id = preset("Photo", true);
    // The guard holds the back end's lock for as long as it lives, standing in for a print in
    // progress.
    std::optional<platform::AsyncLock::Guard> printing = backend->backend_lock->try_once();
    ASSERT_TRUE(printing);

    auto answered = std::make_shared<std::promise<app::CommandReply>>();
    auto future = answered->get_future();
    handler->invoke("preview_file", {{"filePath", pdf.string()}, {"presetId", id}},
                    [answered](app::CommandReply reply) { answered->set_value(reply); });
    // No answer within half a second shows the command waiting. The missing folder shows that it
    // waits before creating anything.
    EXPECT_EQ(future.wait_for(500ms), std::future_status::timeout);
    EXPECT_FALSE(std::filesystem::exists(data / "previews"));

    // Destroying the guard frees the lock, and the command that was already waiting must now
    // finish by itself.
    printing.reset();
    ASSERT_EQ(future.wait_for(60s), std::future_status::ready);
    const app::CommandReply reply = future.get();
    EXPECT_TRUE(reply) << reply.error();
}

// The test host has no desktop viewer: the preview is written and kept all the same.
TEST(PreviewFileThroughTheHost, WithoutADesktopViewerThePreviewIsStillKept) {
    manual::Session session{{settings_ok}};
    const auto pdf = session.home() / "artwork.pdf";
    manual::write_pdf(pdf, 1, 100, 150);
    const std::string id = session.new_preset("Photo", "photo").at("id");
    session.ok("open_print_settings", {{"presetId", id}});

    const Json answer =
        session.call("preview_file", {{"filePath", pdf.string()}, {"presetId", id}});

    // The answer holds just the error and no path, so the kept file has to be counted in the data
    // folder.
    EXPECT_EQ(answer, (Json{{"error", viewer_unavailable}}));
    EXPECT_EQ(previews_in(session.data()).size(), 1u);
}

}  // namespace
