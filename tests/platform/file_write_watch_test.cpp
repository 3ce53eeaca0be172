// What the watch of a folder says about its files after real writes, closes and renames, and
// after it lost notifications.
#include "platform/file_write_watch.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_descriptor.hpp"
#include "support/temp_folder.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Steps before and after the watch starts work on the same Files, so a descriptor opened in one
// stays open until the object goes away.
struct Files {
    fs::path folder;
    fs::path elsewhere;
    // Kept in the order of the hold() calls, which lets a test pick out one writer by index.
    std::vector<UniqueFd> writers;  // still open when the watch is asked

    // Opens `path` for writing (creating it), writes `bytes` and keeps it open.
    void hold(const fs::path& path, const std::string& bytes = "") {
        // Without O_TRUNC, opening a file that already exists changes nothing in it, so a hold
        // without bytes is neither a creation nor a write. O_APPEND makes later writes add to the
        // end.
        UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
        ASSERT_TRUE(fd.ok());
        // A write of zero bytes returns 0 and modifies nothing, so the default argument passes
        // this check too.
        ASSERT_EQ(::write(fd.get(), bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
        writers.push_back(std::move(fd));
    }
    void write_closed(const fs::path& path) { testing_support::write_file(path, "%PDF-1.7\n"); }
};

struct Row {
    const char* name;
    // Whatever this step does happens before the watch exists, so no notification tells of it.
    std::function<void(Files&)> before_watch;
    std::function<void(Files&)> after_watch;
    std::string asked;  // a name in the folder, or "elsewhere/<name>"
    WriterAnswer answer;
};

const auto nothing = [](Files&) {};

// Each row runs one history of a file and asks once at the end. A creation or write seen in the
// folder without a close gives held, a close seen after it gives none, and a file whose writing
// was not seen there gives cannot_tell.
TEST(FolderWriteWatch, AnswersFromWhatTheFolderSawSinceTheWatchBegan) {
    const std::vector<Row> rows{
        {"created and held open without a write", nothing,
         [](Files& f) { f.hold(f.folder / "a.pdf"); }, "a.pdf", WriterAnswer::held},
        {"there before, written and held open",
         [](Files& f) { f.write_closed(f.folder / "a.pdf"); },
         [](Files& f) { f.hold(f.folder / "a.pdf", "more"); }, "a.pdf", WriterAnswer::held},
        {"written and closed", nothing, [](Files& f) { f.write_closed(f.folder / "a.pdf"); },
         "a.pdf", WriterAnswer::none},
        {"there before, untouched", [](Files& f) { f.write_closed(f.folder / "a.pdf"); }, nothing,
         "a.pdf", WriterAnswer::cannot_tell},
        {"there before, held open without a write",
         [](Files& f) { f.write_closed(f.folder / "a.pdf"); },
         [](Files& f) { f.hold(f.folder / "a.pdf"); }, "a.pdf", WriterAnswer::cannot_tell},
        {"moved in from another folder", nothing,
         [](Files& f) {
             // The write and the close happen outside the watched folder, which sees just the
             // arrival. The file is in fact closed, but the watch has no ground for saying none.
             f.write_closed(f.elsewhere / "a.pdf");
             fs::rename(f.elsewhere / "a.pdf", f.folder / "a.pdf");
         },
         "a.pdf", WriterAnswer::cannot_tell},
        {"closed, then renamed in the folder", nothing,
         [](Files& f) {
             // Both names lie in the watched folder, so what is known about the old name has to
             // move to the new one.
             f.write_closed(f.folder / "a.pdf.part");
             fs::rename(f.folder / "a.pdf.part", f.folder / "a.pdf");
         },
         "a.pdf", WriterAnswer::none},
        {"held, then renamed in the folder", nothing,
         [](Files& f) {
             // The open descriptor belongs to the file and not to its name, so the writer still
             // holds it as a.pdf.
             f.hold(f.folder / "a.pdf.part", "%PDF");
             fs::rename(f.folder / "a.pdf.part", f.folder / "a.pdf");
         },
         "a.pdf", WriterAnswer::held},
        {"held, then renamed over by a moved-in file", nothing,
         [](Files& f) {
             // The rename replaces the held file, so what was known about the name must be
             // dropped: the file now there was written out of sight.
             f.hold(f.folder / "a.pdf", "%PDF");
             f.write_closed(f.elsewhere / "b.pdf");
             fs::rename(f.elsewhere / "b.pdf", f.folder / "a.pdf");
         },
         "a.pdf", WriterAnswer::cannot_tell},
        {"held, removed and made again by a program that closed it", nothing,
         [](Files& f) {
             // The first writer still has the removed file open, but the name now stands for a new
             // file that was created and closed in view.
             f.hold(f.folder / "a.pdf", "%PDF");
             fs::remove(f.folder / "a.pdf");
             f.write_closed(f.folder / "a.pdf");
         },
         "a.pdf", WriterAnswer::none},
        {"held in another folder", nothing, [](Files& f) { f.hold(f.elsewhere / "a.pdf", "%PDF"); },
         "elsewhere/a.pdf", WriterAnswer::cannot_tell},
        {"held, then the folder itself moved away", nothing,
         [](Files& f) {
             // The watch follows the moved directory, while the asked path leads into the new one,
             // so an answer of held would be about another folder.
             f.hold(f.folder / "a.pdf", "%PDF");
             fs::rename(f.folder, f.folder.string() + "-moved");
             fs::create_directory(f.folder);
         },
         "a.pdf", WriterAnswer::cannot_tell},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new scratch folder for each row keeps one row's files and open writers away from the
        // next.
        testing_support::TempFolder scratch;
        Files files{scratch / "in", scratch / "elsewhere", {}};
        fs::create_directory(files.folder);
        fs::create_directory(files.elsewhere);
        row.before_watch(files);
        // The watch has to start between the two steps, as the rows differ in what it could see.
        FolderWriteWatch watch(files.folder);
        row.after_watch(files);
        // The prefix "elsewhere/" is 10 characters long, so "elsewhere/a.pdf" leaves "a.pdf" to
        // look up in the other folder.
        const fs::path asked = row.asked.starts_with("elsewhere/")
                                   ? files.elsewhere / row.asked.substr(10)
                                   : files.folder / row.asked;
        EXPECT_EQ(watch.writer_of(asked), row.answer);
    }
}

TEST(FolderWriteWatch, AWriterThatClosesLaterIsHeldUntilItCloses) {
    testing_support::TempFolder scratch;
    FolderWriteWatch watch(scratch.path());
    {
        Files files{scratch.path(), {}, {}};
        files.hold(scratch / "a.pdf", "%PDF-1.7\n");
        EXPECT_EQ(watch.writer_of(scratch / "a.pdf"), WriterAnswer::held);
        // A second descriptor on the same file is opened after the first answer; catch_up() then
        // takes in its notifications without a question being asked, and the answer must not
        // change.
        files.hold(scratch / "a.pdf", "more");
        watch.catch_up();
        EXPECT_EQ(watch.writer_of(scratch / "a.pdf"), WriterAnswer::held);
    }
    // The end of the inner block destroyed Files and closed both descriptors, while the watch
    // lives on to see it.
    EXPECT_EQ(watch.writer_of(scratch / "a.pdf"), WriterAnswer::none);
}

// After the kernel's queue overflowed, no earlier write or close is known any more.
TEST(FolderWriteWatch, AfterAnOverflowNothingIsKnownUntilNewWrites) {
    // Starting at zero means that a limit that cannot be read stops the test at the next check.
    std::size_t queue_length = 0;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queue_length;
    ASSERT_GT(queue_length, 0u);
    testing_support::TempFolder scratch;
    FolderWriteWatch watch(scratch.path());
    Files files{scratch.path(), {}, {}};
    files.hold(scratch / "held.pdf", "%PDF");
    files.write_closed(scratch / "closed.pdf");
    // Writes to two files in turn: the kernel merges a notification only into one just like it.
    files.hold(scratch / "busy-1.pdf");
    files.hold(scratch / "busy-2.pdf");
    const int busy[] = {files.writers[1].get(), files.writers[2].get()};
    // The bound is inclusive, which gives one write more than the queue holds: with a limit of
    // 16384 there are 16385 writes, alternating between the two files.
    for (std::size_t i = 0; i <= queue_length; ++i)
        ASSERT_EQ(::write(busy[i % 2], "x", 1), 1);
    // The file is still held open, but the proof of it was lost, so the watch must not repeat its
    // older knowledge.
    EXPECT_EQ(watch.writer_of(scratch / "held.pdf"), WriterAnswer::cannot_tell);
    EXPECT_EQ(watch.writer_of(scratch / "closed.pdf"), WriterAnswer::cannot_tell);
    // The first writer is the one of held.pdf. One new write is enough to show that somebody has
    // the file open.
    ASSERT_EQ(::write(files.writers.front().get(), "x", 1), 1);
    EXPECT_EQ(watch.writer_of(scratch / "held.pdf"), WriterAnswer::held);
}

TEST(FolderWriteWatch, AFolderThatCannotBeWatchedCannotTell) {
    testing_support::TempFolder scratch;
    // The folder does not exist yet when the watch is made, and creating it afterwards does not
    // start the watch late.
    FolderWriteWatch watch(scratch / "missing");
    fs::create_directory(scratch / "missing");
    Files files{scratch / "missing", {}, {}};
    files.hold(scratch / "missing" / "a.pdf", "%PDF");
    EXPECT_EQ(watch.writer_of(scratch / "missing" / "a.pdf"), WriterAnswer::cannot_tell);
}

}  // namespace
}  // namespace platform
