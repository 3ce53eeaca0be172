// Archiving on real files: the name in sent/ never replaces a file, the stem is cut on a code
// point, and the source is removed only while it is still the printed file.
#include "automation/archive.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "automation/freeze.hpp"
#include "automation/stamp.hpp"
#include "automation/writer_check.hpp"
#include "platform/file_descriptor.hpp"
#include "platform/file_write_watch.hpp"
#include "scratch.hpp"

namespace {

using automation_test::names_in;
using automation_test::read_file;
using automation_test::Scratch;
using automation_test::write_file;

class Archive : public ::testing::Test {
  protected:
    // Writes the file first and then takes its stamp and digest, so the entry describes the file
    // as it was at this moment. A test that changes the file afterwards creates a mismatch between
    // the two.
    automation::Entry entry_for(const std::string& name, const std::string& bytes) {
        const std::filesystem::path source = std::filesystem::path(incoming) / name;
        write_file(source, bytes);
        automation::Entry entry;
        entry.id = "auto-1";
        entry.source = source.string();
        entry.incoming_folder = incoming;
        entry.sent_folder = sent;
        entry.extension = "pdf";
        entry.stamp = *automation::Stamp::from(*automation::metadata_of(entry.source));
        entry.sha256 = *automation::digest_file(entry.source);
        return entry;
    }

    // Must come before the two folders, whose initialisers use it; members are initialised in
    // declaration order.
    Scratch scratch;
    std::string incoming = scratch.folder("in");
    std::string sent = scratch.folder("sent");
};

// The plain name is tried first, then names carrying the entry's id and a counter from 0. With
// a.pdf and numbers 0 to 999 all taken, the search ends in an error instead of overwriting a file.
TEST_F(Archive, TakenNamesGiveNumberedNamesUntilNoneIsLeft) {
    const automation::Entry entry = entry_for("a.pdf", "%PDF-a");
    EXPECT_EQ(*automation::unused_destination(entry), sent + "/a.pdf");
    write_file(std::filesystem::path(sent) / "a.pdf", "other");
    EXPECT_EQ(*automation::unused_destination(entry), sent + "/a (auto-1-0).pdf");
    write_file(std::filesystem::path(sent) / "a (auto-1-0).pdf", "other");
    EXPECT_EQ(*automation::unused_destination(entry), sent + "/a (auto-1-1).pdf");
    for (int n = 1; n < 1000; ++n)
        write_file(std::filesystem::path(sent) / ("a (auto-1-" + std::to_string(n) + ").pdf"), "");
    EXPECT_EQ(automation::unused_destination(entry).error(),
              "Could not find a free archive filename. No existing file was overwritten.");
}

// Each "é" takes more than one byte in UTF-8, so counting bytes would cut the stem too early. Only
// the numbered name is shortened: the full-length name is what counts as taken here, and the
// result keeps 70 characters of it.
TEST_F(Archive, ALongStemIsCutAtSeventyCodePointsNeverInsideOne) {
    std::string stem;
    for (int n = 0; n < 100; ++n)
        stem += "é";
    const automation::Entry entry = entry_for(stem + ".pdf", "%PDF-b");
    write_file(std::filesystem::path(sent) / (stem + ".pdf"), "other");
    std::string cut;
    for (int n = 0; n < 70; ++n)
        cut += "é";
    EXPECT_EQ(*automation::unused_destination(entry), sent + "/" + cut + " (auto-1-0).pdf");
    EXPECT_EQ(automation::cut_code_points("ab", 70), "ab");
}

// A refused rename leaves the source in place, which is why the same file can be used for all
// three attempts. The second one fails although the target name is free, because the target lies
// in another folder.
TEST_F(Archive, ExclusiveRenameReplacesNothingAndStaysInItsFolder) {
    const std::string from = incoming + "/x.pdf";
    write_file(from, "new");
    write_file(incoming + "/y.pdf", "kept");
    EXPECT_FALSE(automation::exclusive_rename(from, incoming + "/y.pdf"));
    EXPECT_EQ(read_file(incoming + "/y.pdf"), "kept");
    EXPECT_EQ(automation::exclusive_rename(from, sent + "/x.pdf").error(),
              "Safe archive rename must remain in its validated local folder.");
    EXPECT_TRUE(automation::exclusive_rename(from, incoming + "/z.pdf"));
    EXPECT_EQ(read_file(incoming + "/z.pdf"), "new");
}

TEST_F(Archive, TheSourceIsRemovedOnlyWhileItIsThePrintedFile) {
    const automation::Entry entry = entry_for("s.pdf", "%PDF-printed");
    // Both contents are 12 bytes long, so the size alone cannot reveal the edit.
    write_file(entry.source, "%PDF-edited!");
    // A changed source is not an error: the call succeeds and returns a note for the user.
    EXPECT_EQ(*automation::remove_unchanged_source(entry),
              "Archived the submitted copy. The incoming file changed and has been left "
              "untouched.");
    EXPECT_EQ(read_file(entry.source), "%PDF-edited!");

    const automation::Entry same = entry_for("t.pdf", "%PDF-printed");
    EXPECT_EQ(*automation::remove_unchanged_source(same),
              "Archived after submission to the operating system. Physical printing is not "
              "confirmed.");
    EXPECT_FALSE(std::filesystem::exists(same.source));
    // A repeated call finds the file already gone and reports that as a success with its own note.
    EXPECT_EQ(*automation::remove_unchanged_source(same),
              "Archived the submitted copy. Its original incoming file is already absent; "
              "physical print completion is unverified.");
    EXPECT_EQ(names_in(incoming), std::vector<std::string>{"s.pdf"});
}

// A printed file that a program still has open after writing it in place (stamp and content as
// they were) stays where it is, also where only the folder watch can tell (another user's file).
TEST_F(Archive, ASourceStillBeingWrittenIsLeftInIncoming) {
    // The watch has to exist before the file is written, so that it can see the writing.
    auto watch = std::make_shared<platform::FolderWriteWatch>(incoming);
    // The stubbed probe can never decide, which leaves the folder watch as the sole evidence of a
    // writer.
    const automation::WriterCheck writers(watch,
                                          [](int) { return platform::WriterAnswer::cannot_tell; });
    const automation::Entry entry = entry_for("held.pdf", "%PDF-printed");
    struct stat before {};
    ASSERT_EQ(::stat(entry.source.c_str(), &before), 0);
    // Stays open until the test ends, so the file still has a writer when the removal is tried.
    const platform::UniqueFd writer(::open(entry.source.c_str(), O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(writer.ok());
    // Overwrites the first byte with the same "%", then puts the old times back. The write really
    // happened, but the stamp and content still match the entry, so those two checks alone would
    // let the file be removed.
    ASSERT_EQ(::pwrite(writer.get(), "%", 1, 0), 1);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::futimens(writer.get(), times), 0);
    ASSERT_EQ(*automation::Stamp::from(*automation::metadata_of(entry.source)), entry.stamp);
    EXPECT_EQ(*automation::remove_unchanged_source(platform::system_file_system(), entry, writers),
              "Archived the submitted copy. The incoming file changed and has been left "
              "untouched.");
    EXPECT_EQ(read_file(entry.source), "%PDF-printed");
    EXPECT_EQ(names_in(incoming), std::vector<std::string>{"held.pdf"});
}

}  // namespace
