/*
 * Drives a test host through JSON commands and inspects what it leaves behind on disk and at the
 * printers. A session first points the process at the test printers, then starts the host; its
 * destructor waits for the host to exit and checks the exit code. Typed helpers build on the plain
 * command call and turn an unexpected answer into a test failure. The free functions prepare input
 * such as PDFs, queues and a colour profile, or read received documents.
 */
#include "support/manual_session.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "color/profile_store.hpp"
#include "json/record.hpp"
#include "support/pdf_file.hpp"
#include "support/received_jobs.hpp"

namespace manual {
namespace {

// PDF lengths are in points, 72 to the inch: 210 mm becomes 595.2756.
constexpr double points_per_mm = 72.0 / 25.4;

// The host inherits the print system's environment.
testing_support::HostSession::Start with_test_printers(
    const std::vector<std::string>& dialog_answers) {
    // Runs while the session member's argument is being built, thus before the host exists and
    // copies the environment.
    use_test_printers();
    return {.dialog_answers = dialog_answers, .seed = {}};
}

std::string pdf_number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

void run_or_throw(const std::string& command) {
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

}  // namespace

FileSnapshot file_snapshot(const std::filesystem::path& path) {
    struct stat info {};
    // A missing file gives the default snapshot, so two snapshots of an absent file compare equal.
    if (::stat(path.c_str(), &info) != 0)
        return {};
    // Time is kept in nanoseconds, so a rewrite with the same bytes still shows as a change when
    // the file's timestamp moves.
    return {true, testing_support::read_file(path),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

void write_pdf(const std::filesystem::path& path, int pages, double width_mm, double height_mm) {
    const std::string box = "[0 0 " + pdf_number(width_mm * points_per_mm) + " " +
                            pdf_number(height_mm * points_per_mm) + "]";
    const std::string content = "0 0 1 rg 20 20 100 100 re f";
    // Position in this list decides the object number: 1 is the catalog, 2 the page tree, then
    // each page takes a pair, 3 + 2p for the page and 4 + 2p for its content. Two pages give Kids
    // "3 0 R 5 0 R " with contents 4 and 6. An object inserted earlier would shift these
    // references.
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    std::string kids;
    for (int page = 0; page < pages; ++page)
        kids += std::to_string(3 + 2 * page) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
                      " >>");
    for (int page = 0; page < pages; ++page) {
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /Contents " +
                          std::to_string(4 + 2 * page) + " 0 R >>");
        // Length counts only the drawing operators, not the line breaks around them.
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                          content + "\nendstream");
    }
    testing_support::write_file(path, testing_support::pdf_file(objects, "%PDF-1.4\n"));
}

void use_test_printers() {
    received::use_rig();
}

Session::Session(const std::vector<std::string>& dialog_answers)
    : session_(with_test_printers(dialog_answers)) {}

Session::~Session() {
    const int exit_code = session_.host().wait();
    // A non-fatal expectation, since an exception leaving a destructor would end the whole test
    // program.
    EXPECT_EQ(exit_code, 0) << session_.host().error_output();
}

std::string Session::answer_line(const std::string& command, const Json& arguments) {
    return session_.answer_line(command, arguments);
}

Json Session::call(const std::string& command, const Json& arguments) {
    return session_.call(command, arguments);
}

Json Session::ok(const std::string& command, const Json& arguments) {
    const Json answer = call(command, arguments);
    // The test is marked failed but goes on, and the caller then gets a null value.
    EXPECT_TRUE(answer.contains("ok")) << command << " answered " << answer.dump();
    return answer.value("ok", Json());
}

std::string Session::error(const std::string& command, const Json& arguments) {
    const Json answer = call(command, arguments);
    EXPECT_TRUE(answer.contains("error")) << command << " answered " << answer.dump();
    return answer.value("error", std::string());
}

std::string Session::printer_id(const std::string& queue) {
    const Json printers = ok("get_printers", Json::object());
    for (const Json& printer : printers) {
        if (printer.at("name") == queue)
            return printer.at("id");
    }
    throw std::runtime_error("no printer " + queue);
}

Json Session::new_preset(const std::string& name, const std::string& queue, const Json& form) {
    Json preset{{"name", name},
                {"printerId", printer_id(queue)},
                {"scalePercent", 100},
                {"offsetXMm", 0},
                {"offsetYMm", 0}};
    // update() throws on null, so a null form means the defaults alone. Otherwise top-level fields
    // win: {"scalePercent": 50} replaces the 100 and leaves the offsets.
    if (!form.is_null())
        preset.update(form);
    return ok("save_preset", {{"preset", preset}});
}

Json Session::saved_state() const {
    // Reads the file rather than asking the host, so it shows only what has been written out.
    return Json::parse(testing_support::read_file(state_file()));
}

std::vector<std::string> Session::snapshot_files() const {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a folder that does not exist yet gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(data() / "snapshots", error))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::filesystem::path> received_documents(const std::string& queue) {
    std::vector<std::filesystem::path> documents;
    for (const received::Job& job : received::jobs(queue))
        documents.push_back(received::document(job.id));
    return documents;
}

int page_count(const std::filesystem::path& pdf) {
    return static_cast<int>(received::page_sizes(pdf).size());
}

std::string add_photo_queue(const std::string& name) {
    const test_printers::Rig& rig = test_printers::rig();
    // -E after -p enables the queue and lets it accept jobs, so it is usable at once.
    run_or_throw("lpadmin -p '" + name + "' -E -v '" + rig.photo_uri + "' -P '" +
                 (rig.root / "fixtures" / "photo.ppd").string() +
                 "' -o media-default=na_index-4x6-ext_6x8in");
    return name;
}

void remove_queue(const std::string& name) {
    run_or_throw("lpadmin -x '" + name + "'");
}

std::string store_srgb_profile(const std::filesystem::path& data_dir) {
    const std::filesystem::path store = data_dir / color::kProfileFolder;
    std::filesystem::create_directories(store);
    // The final name needs the identifier, which is known only once the copy is done, hence a
    // temporary name first.
    const auto staged = store / "staged.icc";
    auto id = color::hash_and_copy_profile("/usr/share/color/icc/sRGB.icc", staged);
    if (!id)
        throw std::runtime_error(id.error());
    // Staging inside the store keeps the rename on one file system, so the profile appears under
    // its final name complete.
    std::filesystem::rename(staged, store / (*id + ".icc"));
    const color::ColorProfile profile{*id, "sRGB", "RGB", "mntr", "sRGB.icc", true, std::nullopt};
    // The description shares the profile's identifier as its base name, which ties the two files
    // together.
    testing_support::write_file(store / (*id + ".json"), json::to_pretty(profile));
    return *id;
}

}  // namespace manual
