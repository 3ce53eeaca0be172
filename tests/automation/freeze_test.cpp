// Freezing real files: a writer that still holds the source, a source replaced or appended to,
// links and other kinds, and the later comparison with the source.
#include "automation/freeze.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "automation/scan.hpp"
#include "automation/writer_check.hpp"
#include "platform/crypto_sha256.hpp"
#include "platform/file_lease.hpp"
#include "platform/file_write_watch.hpp"
#include "scratch.hpp"
#include "support/file_system_double.hpp"

namespace {

using automation_test::names_in;
using automation_test::read_file;
using automation_test::Scratch;
using automation_test::write_file;
using testing_support::file_call_name;
using testing_support::FileCall;
using testing_support::FileSystemDouble;

// Holds the file open for writing in another process until destroyed.
class OtherWriter {
  public:
    // The shell opens the file on descriptor 3 and then becomes cat, which inherits the descriptor
    // and waits on the pipe. Appending with ">>" opens for writing without changing a byte. The
    // path stands in single quotes, so it must not contain one.
    explicit OtherWriter(const std::string& path)
        : pipe_(::popen(("exec 3>>'" + path + "'; exec cat").c_str(), "we")) {}
    // Closing the pipe ends cat's input, and pclose waits for it to exit, so the file has no
    // writer any more once the destructor returns.
    ~OtherWriter() { ::pclose(pipe_); }

  private:
    FILE* pipe_;
};

// The kernel's answer on another user's file, which grants no lease to an ordinary user.
platform::WriterAnswer refused_lease(int) {
    return platform::WriterAnswer::cannot_tell;
}

class Freeze : public ::testing::Test {
  protected:
    Freeze() {
        // As at start-up: a writer breaking a probe's lease must not end the process.
        platform::ignore_lease_signals();
        // Several blocks of the copy, and a last partial one.
        for (int i = 0; i < 200'000; ++i)
            content.push_back(static_cast<char>('a' + i % 26));
        write_file(source, content);
    }
    automation::Stamp ready_stamp() const {
        const auto files = automation::scan(incoming);
        // The incoming folder must hold exactly one eligible file when this is called, as the
        // stamp is taken from the first. ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(files && files->size() == 1);
        return files->at(0).stamp;
    }
    std::vector<std::string> spool_files() const {
        const auto spool = data / "automation-spool";
        // A spool folder that was never created counts as empty, so tests can ask for no leftovers
        // whether or not freeze got far enough to make it.
        return std::filesystem::exists(spool) ? names_in(spool) : std::vector<std::string>{};
    }

    Scratch scratch;
    std::filesystem::path data = scratch.folder("data");
    std::string incoming = scratch.folder("in");
    std::string source = incoming + "/Poster.PDF";
    std::string content;
};

TEST_F(Freeze, CopiesTheSourceWithItsDigestUnderANewEntryId) {
    const automation::Stamp stamp = ready_stamp();
    const Result<automation::FrozenFile> frozen = automation::freeze(data, source, stamp);
    ASSERT_TRUE(frozen) << frozen.error();
    EXPECT_TRUE(frozen->id.starts_with("auto-"));
    // The source is named Poster.PDF: the extension is stored in lower case, and the spool name is
    // built from the new id and that extension.
    EXPECT_EQ(frozen->extension, "pdf");
    EXPECT_EQ(frozen->spool_path, (data / "automation-spool" / (frozen->id + ".pdf")).string());
    EXPECT_EQ(read_file(frozen->spool_path), content);
    EXPECT_EQ(frozen->sha256, platform::sha256_hex(content));
    EXPECT_EQ(frozen->stamp, stamp);
    // Digesting the source afresh must give the value computed for the copy, because
    // matches_source later compares the two.
    EXPECT_EQ(automation::digest_file(source).value(), frozen->sha256);
}

TEST_F(Freeze, ASourceAnotherProcessHoldsOpenForWritingIsStillBeingWritten) {
    const automation::Stamp stamp = ready_stamp();
    {
        const OtherWriter writer(source);
        Result<platform::UniqueFd> opened = automation::open_regular(source);
        // popen returns before the shell has opened the file, so the test polls until the writer
        // is noticed: at most 500 tries of 10 ms, about 5 seconds. Each successful open is
        // replaced by the next try, and the first refusal ends the loop.
        for (int tries = 0; tries < 500 && opened; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            opened = automation::open_regular(source);
        }
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error(), automation::kStillWrittenText);
        // The writer has changed nothing, so the stamp still fits; the refusal can come only from
        // the file being held open.
        EXPECT_EQ(automation::freeze(data, source, stamp).error(), automation::kStillWrittenText);
        EXPECT_EQ(automation::digest_file(source).error(), automation::kStillWrittenText);
    }
    // The same file opens again once the writer has exited, so being refused is a passing state
    // and a later attempt can succeed.
    EXPECT_TRUE(automation::open_regular(source));
    EXPECT_TRUE(spool_files().empty());
}

TEST_F(Freeze, ASourceReplacedAfterItBecameReadyIsStillChanging) {
    const automation::Stamp stamp = ready_stamp();
    write_file(incoming + "/.next", "other content");
    // Renaming puts a finished file with no open writer at the path in one step. What gives it
    // away is that it no longer fits the stamp taken before.
    std::filesystem::rename(incoming + "/.next", source);
    EXPECT_EQ(automation::freeze(data, source, stamp).error(), "Source is still changing.");
    EXPECT_TRUE(spool_files().empty());
}

TEST_F(Freeze, ASourceAppendedToDuringTheCopyLeavesNoSpoolFile) {
    const automation::Stamp stamp = ready_stamp();
    // The copy is written in several blocks and the hook runs before each one; the flag keeps the
    // source from growing more than once.
    bool appended = false;
    FileSystemDouble files;
    files.before(FileCall::WriteAll, [&](const std::filesystem::path&) {
        if (!appended) {
            // The stream is a temporary, so the text is flushed and the file closed before the
            // copy goes on. The change therefore has to be found from the source itself, after the
            // check at the start has already passed.
            std::ofstream(source, std::ios::app) << "more";
            appended = true;
        }
    });
    EXPECT_EQ(automation::freeze(files, data, source, stamp).error(),
              "Source changed while its print copy was prepared.");
    EXPECT_TRUE(spool_files().empty());
}

TEST_F(Freeze, AFailingSpoolWriteLeavesNoSpoolFile) {
    const automation::Stamp stamp = ready_stamp();
    // These steps come after the spool file has been created, so each failure leaves something
    // that freeze must remove before it returns.
    for (const FileCall step : {FileCall::WriteAll, FileCall::Flush, FileCall::Close}) {
        FileSystemDouble files({.call = step});
        EXPECT_EQ(automation::freeze(files, data, source, stamp).error(),
                  "Input/output error (os error 5)")
            << file_call_name(step);
        EXPECT_TRUE(spool_files().empty()) << file_call_name(step);
    }
}

TEST_F(Freeze, LinksAndOtherKindsAreRefused) {
    // The link points to a source that could itself be opened, so it is refused for being a link.
    std::filesystem::create_symlink(source, incoming + "/link.pdf");
    EXPECT_EQ(automation::open_regular(incoming + "/link.pdf").error(),
              "Linked artwork is not eligible for automatic submission.");
    // No process has the pipe open for writing, so a plain blocking open for reading would hang
    // here; the refusal has to arrive without waiting for one.
    ASSERT_EQ(::mkfifo((incoming + "/pipe.pdf").c_str(), 0644), 0);
    EXPECT_EQ(automation::open_regular(incoming + "/pipe.pdf").error(),
              "Source is no longer a regular file.");
    EXPECT_EQ(automation::open_regular(incoming).error(), "Source is no longer a regular file.");
}

TEST_F(Freeze, MatchesSourceOnlyWhileStampAndContentAreUnchanged) {
    const automation::Stamp stamp = ready_stamp();
    const Result<automation::FrozenFile> frozen = automation::freeze(data, source, stamp);
    ASSERT_TRUE(frozen) << frozen.error();
    // Only the stamp and the digest are filled in, as these are what the comparison with the
    // source is about.
    automation::Entry entry;
    entry.stamp = frozen->stamp;
    entry.sha256 = frozen->sha256;
    EXPECT_TRUE(automation::matches_source(source, entry));

    const std::string twin = incoming + "/twin.pdf";
    std::filesystem::copy_file(source, twin);
    std::filesystem::remove(source);
    // The link leads to a copy with identical bytes, so reading through it would give the right
    // digest. It still must not count as the source.
    std::filesystem::create_symlink(twin, source);
    EXPECT_FALSE(automation::matches_source(source, entry));

    std::filesystem::remove(source);
    std::filesystem::rename(twin, source);
    // The twin is a different file with its own times, so the entry takes a new stamp. The digest
    // is kept, as the bytes are the same. The folder holds one file again, which ready_stamp
    // needs.
    entry.stamp = ready_stamp();
    EXPECT_TRUE(automation::matches_source(source, entry));
    // UTIME_OMIT leaves the access time alone and only the modification time moves. The content
    // still has the right digest, so a differing stamp is enough for a mismatch.
    const timespec touched[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT},
                                 {.tv_sec = 1'700'000'000, .tv_nsec = 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), touched, 0), 0);
    EXPECT_FALSE(automation::matches_source(source, entry));
}

// Where no lease can be taken, the watch of the incoming folder shows a writer of any owner; a
// file without history since the watch began is left to the stability rule.
TEST_F(Freeze, WhereNoLeaseCanBeTakenTheFolderWatchShowsTheWriter) {
    // The lease probe is replaced by one that cannot tell, so any writer found below was found by
    // the folder watch.
    const automation::WriterCheck writers(std::make_shared<platform::FolderWriteWatch>(incoming),
                                          refused_lease);
    // The fixture wrote this file before the watch began, so the watch knows nothing about it and
    // the open is allowed.
    EXPECT_TRUE(automation::open_regular(source, writers));
    const std::string next = incoming + "/Next.pdf";
    {
        const platform::UniqueFd writer(::open(next.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        ASSERT_EQ(::write(writer.get(), "%PDF", 4), 4);
        // The stamp is built from the file's metadata directly, because the folder now holds two
        // files and ready_stamp expects one.
        const automation::Stamp stamp = *automation::Stamp::from(*automation::metadata_of(next));
        EXPECT_EQ(automation::open_regular(next, writers).error(), automation::kStillWrittenText);
        // With a stamp taken after the write, the file looks unchanged, so the refusal rests on
        // the open writer alone.
        EXPECT_EQ(
            automation::freeze(platform::system_file_system(), data, next, stamp, writers).error(),
            automation::kStillWrittenText);
        EXPECT_EQ(automation::digest_file(next, writers).error(), automation::kStillWrittenText);
    }
    // The writer's descriptor closed at the end of the block, and the watch must notice that too,
    // or the file would stay refused.
    EXPECT_TRUE(automation::open_regular(next, writers));
    EXPECT_TRUE(spool_files().empty());
}

// A writer that rewrote a byte in place and put the modification time back leaves stamp and
// content as they were; while it holds the file, it still does not match.
TEST_F(Freeze, ASourceSeenBeingWrittenDoesNotMatch) {
    const Result<automation::FrozenFile> frozen = automation::freeze(data, source, ready_stamp());
    ASSERT_TRUE(frozen) << frozen.error();
    automation::Entry entry;
    entry.stamp = frozen->stamp;
    entry.sha256 = frozen->sha256;
    // The watch starts after the freeze, so it has seen no writing yet and the first comparison
    // succeeds.
    const automation::WriterCheck writers(std::make_shared<platform::FolderWriteWatch>(incoming),
                                          refused_lease);
    EXPECT_TRUE(automation::matches_source(source, entry, writers));
    {
        struct stat before {};
        ASSERT_EQ(::stat(source.c_str(), &before), 0);
        const platform::UniqueFd writer(::open(source.c_str(), O_WRONLY | O_CLOEXEC));
        // The byte written is the 'a' that already stands at offset 0: a real write that leaves
        // the content, and so the digest, as it was.
        ASSERT_EQ(::pwrite(writer.get(), content.data(), 1, 0), 1);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::futimens(writer.get(), times), 0);
        // Confirms that the stamp cannot reveal the write. Without this check, the mismatch below
        // could come from a changed time and prove nothing about the watch.
        ASSERT_EQ(ready_stamp(), entry.stamp);
        EXPECT_FALSE(automation::matches_source(source, entry, writers));
    }
    // Once the writer has closed the file, the unchanged stamp and content decide again, and the
    // source matches.
    EXPECT_TRUE(automation::matches_source(source, entry, writers));
}

}  // namespace
