// A hot-folder run meeting a file that another account is still writing, with the host as an
// ordinary user meets it (no lease on other users' files): the file owned by the host's user or
// by the writer, the writer pausing with the file open or closing at once. A held file gets no
// entry while it is held, and is then printed once, whole, and archived with the same bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "scratch.hpp"
#include "session_state.hpp"
#include "support/manual_session.hpp"
#include "support/other_user.hpp"
#include "support/pdf_file.hpp"

namespace {

using automation_test::names_in;
using automation_test::read_file;
using automation_test::Scratch;
using automation_test::settings_ok;
using automation_test::wait_for;
using manual::Json;

// A one-page PDF, and an appended update that adds a second page to it: the prefix alone is a
// complete document, as it is while a program writing the whole is paused.
struct UpdatedPdf {
    std::string original;
    std::string update;
    std::string whole() const { return original + update; }
};

std::string xref_entry(std::size_t offset) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    return entry;
}

UpdatedPdf pdf_with_appended_page() {
    const std::string box = "[0 0 283.46 425.20]";  // 100 × 150 mm
    const std::string content = "<< /Length 27 >>\nstream\n0 0 1 rg 20 20 100 100 re f\nendstream";
    UpdatedPdf pdf;
    pdf.original = testing_support::pdf_file(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /Contents 4 0 R >>", content},
        "%PDF-1.4\n");
    const std::size_t previous_xref =
        std::stoul(pdf.original.substr(pdf.original.rfind("startxref\n") + 10));
    std::size_t offset = pdf.original.size();
    std::vector<std::size_t> offsets;
    const std::vector<std::pair<int, std::string>> objects{
        {2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>"},
        {5, "<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /Contents 6 0 R >>"},
        {6, content}};
    for (const auto& [number, body] : objects) {
        offsets.push_back(offset);
        const std::string object = std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
        pdf.update += object;
        offset += object.size();
    }
    pdf.update += "xref\n0 1\n0000000000 65535 f \n2 1\n" + xref_entry(offsets[0]) + "5 2\n" +
                  xref_entry(offsets[1]) + xref_entry(offsets[2]) +
                  "trailer\n<< /Size 7 /Root 1 0 R /Prev " + std::to_string(previous_xref) +
                  " >>\nstartxref\n" + std::to_string(offset) + "\n%%EOF\n";
    return pdf;
}

// What the data folder's spool holds; nothing before the first copy made it.
std::vector<std::string> spool_copies(const manual::Session& session) {
    const std::filesystem::path spool = session.data() / "automation-spool";
    return std::filesystem::exists(spool) ? names_in(spool) : std::vector<std::string>{};
}

enum class Owner { HostUser, Writer };
enum class Writing { PausesHoldingItOpen, ClosesAtOnce };

struct Row {
    const char* name;
    Owner owner;
    Writing writing;
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

constexpr auto kPause = std::chrono::seconds(7);
const std::string kArchived =
    "Archived after submission to the operating system. Physical printing is not confirmed.";

class OtherUserWriter : public ::testing::TestWithParam<Row> {
  protected:
    // Why the run cannot be set up as an ordinary user meets another user's writer; "" when it
    // can. Root's CAP_LEASE would let the host take leases on every file and hide what such a
    // user's run does.
    std::string set_up_users() {
        writer_user = testing_support::throwaway_user();
        if (!writer_user)
            return "running the writer under a user of its own needs root (CAP_SETUID)";
        if (const std::string dropped = testing_support::drop_lease_capability(); !dropped.empty())
            return dropped;
        if (!testing_support::lease_refused_on_files_of(*writer_user, scratch.path()))
            return "a lease on another user's file is still granted to this process";
        return "";
    }

    Scratch scratch;
    std::optional<uid_t> writer_user;
};

TEST_P(OtherUserWriter, AHeldFileWaitsForItsWriterThenPrintsOnceWhole) {
    const Row& row = GetParam();
    const std::string why_not = set_up_users();
    ASSERT_EQ(why_not, "") << "the two users of this test cannot be set up";

    const std::string incoming = scratch.folder("in");
    const std::string sent = scratch.folder("sent");
    // A shared drop folder: the other account may create files in it.
    std::filesystem::permissions(incoming, std::filesystem::perms::all);
    manual::Session session({settings_ok});
    const std::string id = session.new_preset("Photo 6x8", "photo").at("id");
    session.ok("open_print_settings", {{"presetId", id}});
    const std::size_t documents_before = manual::received_documents("photo").size();
    session.ok("start_automation", {{"config",
                                     {{"presetId", id},
                                      {"presetIds", Json::array()},
                                      {"incomingFolder", incoming},
                                      {"sentFolder", sent},
                                      {"includeExisting", false}}}});

    const std::filesystem::path source = std::filesystem::path(incoming) / "drop.pdf";
    if (row.owner == Owner::HostUser) {
        testing_support::write_file(source, "");
        std::filesystem::permissions(
            source, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                        std::filesystem::perms::group_write | std::filesystem::perms::others_write |
                        std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    }
    const UpdatedPdf pdf = pdf_with_appended_page();
    const std::vector<std::string> pieces = row.writing == Writing::PausesHoldingItOpen
                                                ? std::vector<std::string>{pdf.original, pdf.update}
                                                : std::vector<std::string>{pdf.whole()};
    testing_support::OtherUserWriter writer(*writer_user, incoming, "drop.pdf",
                                            row.owner == Owner::Writer, pieces);
    struct stat written {};
    ASSERT_EQ(::stat(source.c_str(), &written), 0);
    EXPECT_EQ(written.st_uid, row.owner == Owner::Writer ? *writer_user : ::geteuid());

    if (row.writing == Writing::PausesHoldingItOpen) {
        const auto resume_at = std::chrono::steady_clock::now() + kPause;
        while (std::chrono::steady_clock::now() < resume_at) {
            const Json state = session.ok("get_automation_state", Json::object());
            ASSERT_TRUE(state.at("activity").empty()) << "an entry for the held prefix: " << state;
            ASSERT_TRUE(spool_copies(session).empty());
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        ASSERT_TRUE(writer.release());
    }
    ASSERT_TRUE(writer.wait_closed());

    const Json done = wait_for(session, [](const Json& state) {
        if (state.at("activity").empty())
            return !state.at("running").get<bool>();
        const Json& status = state.at("activity").at(0).at("status");
        return status == "archived" || status == "failed" || status == "uncertain";
    });
    ASSERT_EQ(done.at("activity").size(), 1u) << done;
    EXPECT_EQ(done.at("activity").at(0).at("status"), "archived") << done;
    EXPECT_EQ(done.at("activity").at(0).at("message"), kArchived);
    const auto documents = manual::received_documents("photo");
    ASSERT_EQ(documents.size(), documents_before + 1);
    EXPECT_EQ(manual::page_count(documents.back()), 2);
    EXPECT_EQ(names_in(sent), std::vector<std::string>{"drop.pdf"});
    EXPECT_EQ(read_file(std::filesystem::path(sent) / "drop.pdf"), pdf.whole());
    EXPECT_TRUE(names_in(incoming).empty());
    EXPECT_TRUE(spool_copies(session).empty());

    session.ok("stop_automation", Json::object());
    wait_for(session, [](const Json& state) { return !state.at("running"); });
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OtherUserWriter,
    ::testing::Values(
        Row{"OwnedByHostUserWriterPauses", Owner::HostUser, Writing::PausesHoldingItOpen},
        Row{"OwnedByHostUserWriterClosesAtOnce", Owner::HostUser, Writing::ClosesAtOnce},
        Row{"OwnedByWriterWriterPauses", Owner::Writer, Writing::PausesHoldingItOpen},
        Row{"OwnedByWriterWriterClosesAtOnce", Owner::Writer, Writing::ClosesAtOnce}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
