// Artwork that would hold the engine (and the back-end lock) for minutes, or print nothing, is
// refused by the preview and print commands within seconds and before any job exists; the next
// command answers at once.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/file_content.hpp"
#include "support/hostile_pdf.hpp"
#include "support/manual_session.hpp"
#include "support/test_host.hpp"

namespace {

using manual::Json;
using namespace std::chrono_literals;

// Feeds PDFs that are tiny on disk but huge once decoded, or that have a page without area, to the
// preview, print and inspect commands. Each refusal must carry the expected text and leave the
// printer's document count unchanged. SetUp prepares a preset with saved driver settings and a
// good PDF, so the artwork alone can be the reason for a refusal.
constexpr const char* settings_ok =
    R"({"kind": "print_settings", "ok": true, "options": {"media": "na_index-4x6-ext_6x8in"}})";
constexpr const char* over_limit =
    "PDF page content could not be decoded: the decoded content exceeds the safe limit";
// 536870912 + 1048576 = 537919488 bytes, which is 1 MiB past 512 MiB.
constexpr std::size_t over_budget = (std::size_t{512} << 20) + (std::size_t{1} << 20);

class HostileArtwork : public testing::Test {
  protected:
    void SetUp() override {
        id = session.new_preset("Photo", "photo").at("id");
        session.ok("open_print_settings", {{"presetId", id}});
        manual::write_pdf(good, 1, 100, 150);
    }
    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        const auto path = session.home() / name;
        testing_support::write_file(path, bytes);
        return path;
    }
    Json preview(const std::filesystem::path& file) {
        return session.call("render_artwork_preview",
                            {{"filePath", file.string()}, {"presetId", id}});
    }
    Json print(const std::filesystem::path& file) {
        return session.call("print_file", {{"filePath", file.string()}, {"presetId", id}});
    }

    // Nothing reached the spooler: the history holds failed attempts, none "uncertain".
    void expect_only_failed_attempts(const std::string& text) {
        // An empty history passes too: the loop rules out other outcomes and does not require a
        // recorded attempt.
        const Json state = session.saved_state();
        for (const Json& job : state.at("jobs")) {
            EXPECT_EQ(job.at("status"), "failed");
            EXPECT_EQ(job.at("message"), text);
        }
    }

    // Declared before good, whose initialiser calls session.home(); members are initialised in
    // declaration order.
    manual::Session session{{settings_ok}};
    std::filesystem::path good = session.home() / "good.pdf";
    std::string id;
};

TEST_F(HostileArtwork, ContentBeyondTheBudgetIsRefusedInSecondsBeforeAnyJob) {
    // The rows reach the limit in different ways. NUL counts as white space in PDF, so zeros.pdf
    // draws nothing and still has to be decoded; it is built with std::string(1, '\0') because a
    // "\0" literal would convert to an empty string. The image claims 40000 x 40000 = 1.6 billion
    // pixels.
    const struct {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"doubling.pdf", testing_support::doubling_contents_pdf(60)},
        {"strokes.pdf", testing_support::flood_pdf("0 0 m 9 9 l S\n", over_budget)},
        {"zeros.pdf", testing_support::flood_pdf(std::string(1, '\0'), over_budget)},
        {"image.pdf", testing_support::huge_image_pdf(40000, 40000)},
    };
    // The printer may already hold documents from other tests, so only the difference counts.
    const std::size_t received = manual::received_documents("photo").size();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // At most 8191 bytes on disk, so the refusal cannot come from the size of the file.
        EXPECT_LT(row.bytes.size(), 8u << 10);
        const auto file = write(row.name, row.bytes);
        for (const bool printing : {false, true}) {
            const auto started = std::chrono::steady_clock::now();
            const Json answer = printing ? print(file) : preview(file);
            EXPECT_EQ(answer, (Json{{"error", over_limit}})) << (printing ? "print" : "preview");
            EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
            // The back-end lock is free again: the next command answers at once.
            EXPECT_TRUE(preview(good).contains("ok"));
        }
    }
    EXPECT_EQ(manual::received_documents("photo").size(), received);
    expect_only_failed_attempts(over_limit);
}

TEST_F(HostileArtwork, APageWithoutAreaIsRefusedWhenItIsMeasured) {
    const auto file = write("no-area.pdf", testing_support::no_area_pdf());
    const std::size_t received = manual::received_documents("photo").size();
    const Json arguments{{"filePath", file.string()}, {"presetId", id}};
    // Only the start of the text is fixed here; preview and print must then repeat the whole
    // measured text exactly.
    const std::string measured = session.error("inspect_document", arguments);
    EXPECT_EQ(measured.rfind("The PDF page has no area", 0), 0u) << measured;
    EXPECT_EQ(preview(file), (Json{{"error", measured}}));
    EXPECT_EQ(print(file), (Json{{"error", measured}}));
    EXPECT_EQ(manual::received_documents("photo").size(), received);
    expect_only_failed_attempts(measured);
}

}  // namespace
