// The folder scan on real files (which names, kinds and sizes it lists, in which order, and what
// fails it) and the stability counter as tables of stamp runs.
#include "automation/scan.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "scratch.hpp"

namespace {

using automation::Baseline;
using automation::ScannedFile;
using automation::Stability;
using automation::Stamp;
using automation_test::Scratch;
using automation_test::write_file;

class ScanFolder : public ::testing::Test {
  protected:
    // The default content is not empty, because a file of length 0 is left out of the listing.
    void put(const std::string& name, std::string_view bytes = "%PDF-1.7") {
        write_file(std::filesystem::path(incoming) / name, bytes);
    }
    // A failed scan is recorded as a test failure before the empty list is returned, so a test
    // that expects no files cannot pass by accident.
    std::vector<std::string> listed() {
        Result<std::vector<ScannedFile>> files = automation::scan(incoming);
        EXPECT_TRUE(files) << files.error();
        std::vector<std::string> names;
        if (files) {
            for (const ScannedFile& file : *files)
                names.push_back(std::filesystem::path(file.path).filename().string());
        }
        return names;
    }
    // Returns "" when the scan succeeds, which matches none of the expected messages.
    std::string failure() {
        Result<std::vector<ScannedFile>> files = automation::scan(incoming);
        return files ? std::string() : files.error();
    }

    Scratch scratch;
    std::string incoming = scratch.folder("in");
};

TEST_F(ScanFolder, ListsOnlyFinishedPdfAndPngFilesInByteOrder) {
    // The extension is matched in any letter case. A partial-download marker before it, as in
    // z.tmp.pdf, rules the file out, as do a leading dot and a bare "pdf" without a stem.
    for (const char* name : {"a.pdf", "B.pdf", "REPORT.PDF", "photo.Png", "report.pdf.part",
                             ".hidden.pdf", "x.crdownload.pdf", "y.partial.png", "z.tmp.pdf",
                             "w.download.pdf", "notes.txt", "pdf", "archive.pdf.zip"}) {
        put(name);
    }
    put("empty.pdf", "");
    // The byte 0xff is never valid in UTF-8, and a file with such a name is skipped without
    // failing the scan.
    put("odd-\xff.pdf");
    // The folder, the pipe and the link all have acceptable names, so only their kind can exclude
    // them. The link is left out even though its target is listed.
    std::filesystem::create_directory(std::filesystem::path(incoming) / "folder.pdf");
    ASSERT_EQ(::mkfifo((incoming + "/pipe.pdf").c_str(), 0644), 0);
    std::filesystem::create_symlink(incoming + "/a.pdf", incoming + "/link.pdf");
    // Byte order puts capitals first: 'B' is 0x42, 'R' 0x52 and 'a' 0x61.
    EXPECT_EQ(listed(), (std::vector<std::string>{"B.pdf", "REPORT.PDF", "a.pdf", "photo.Png"}));
}

TEST_F(ScanFolder, AnEmptyFileIsListedOnceItHasContent) {
    put("late.png", "");
    EXPECT_TRUE(listed().empty());
    // Four bytes are enough to be listed; the scan does not require a complete image.
    put("late.png", "\x89PNG");
    EXPECT_EQ(listed(), std::vector<std::string>{"late.png"});
}

TEST_F(ScanFolder, TheStampIsLengthModificationBirthAndInode) {
    put("a.pdf", "12345");
    // statx is used because plain stat does not report the birth time.
    struct statx metadata {};
    ASSERT_EQ(::statx(AT_FDCWD, (incoming + "/a.pdf").c_str(), 0, STATX_ALL, &metadata), 0);
    const Result<std::vector<ScannedFile>> files = automation::scan(incoming);
    ASSERT_TRUE(files) << files.error();
    ASSERT_EQ(files->size(), 1u);
    const Stamp& stamp = files->front().stamp;
    EXPECT_EQ(files->front().path, incoming + "/a.pdf");
    EXPECT_EQ(stamp.len, 5u);
    EXPECT_EQ(stamp.modified_ns,
              metadata.stx_mtime.tv_sec * 1'000'000'000ULL + metadata.stx_mtime.tv_nsec);
    EXPECT_EQ(stamp.inode, metadata.stx_ino);
    // Not every file system reports a birth time. The mask tells whether it did, and 0 stands in
    // when it did not.
    const std::uint64_t birth =
        (metadata.stx_mask & STATX_BTIME) != 0
            ? metadata.stx_btime.tv_sec * 1'000'000'000ULL + metadata.stx_btime.tv_nsec
            : 0;
    // Despite its name, this field carries the birth time, not a device number.
    EXPECT_EQ(stamp.device, birth);
}

TEST_F(ScanFolder, AFileLastWrittenBefore1970FailsTheScan) {
    put("old.pdf");
    // Ten seconds before the epoch is a negative time, which the unsigned nanosecond count cannot
    // hold. One such file fails the whole scan instead of being skipped.
    const timespec times[2] = {{.tv_sec = -10, .tv_nsec = 0}, {.tv_sec = -10, .tv_nsec = 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (incoming + "/old.pdf").c_str(), times, 0), 0);
    EXPECT_EQ(failure(), "second time provided was later than self");
}

TEST_F(ScanFolder, AFolderThatMovedOrBecameALinkFailsEveryScan) {
    const std::string moved =
        "The incoming folder moved or became a link. Stop and choose the folder again.";
    const std::string other = scratch.folder("other");
    // The link put in the folder's place leads to a usable folder, so the scan must look at the
    // path itself and not only at what it resolves to.
    std::filesystem::rename(incoming, scratch / "away");
    std::filesystem::create_directory_symlink(other, incoming);
    EXPECT_EQ(failure(), moved);
    // This deletes the link and not its target. With nothing left at the path, the plain system
    // error replaces the "moved" text.
    std::filesystem::remove(incoming);
    EXPECT_EQ(failure(), "No such file or directory (os error 2)");
    EXPECT_EQ(automation::scan(incoming + "/../in").error(),
              "No such file or directory (os error 2)");
}

// Only the length varies, so in the tables below each number stands for one version of the file.
Stamp stamp(std::uint64_t len) {
    return Stamp{.len = len, .modified_ns = 7, .device = 8, .inode = 9};
}

// Feeds one scan per step (a stamp length, or 0 for "not listed") and answers, per step, whether
// the file was ready.
std::string readiness(const std::vector<std::uint64_t>& steps, const Baseline& baseline = {},
                      Stability stability = {}) {
    // The counter was passed by value, so the caller's copy keeps its handled versions and can
    // start another run.
    std::string ready;
    for (const std::uint64_t step : steps) {
        std::vector<ScannedFile> scanned;
        if (step != 0)
            scanned.push_back({"/in/a.pdf", stamp(step)});
        ready += stability.ready(std::move(scanned), baseline).empty() ? '.' : 'R';
    }
    return ready;
}

TEST(StabilityReady, AFileIsReadyInTheFourthConsecutiveUnchangedScan) {
    struct Row {
        std::string name;
        std::vector<std::uint64_t> steps;
        std::string ready;
    };
    // The first sight counts as scan one. In the second row the change at step 4 restarts the
    // count, so steps 4 to 7 make the four. In the last row the gap at step 4 does the same, and
    // the file is ready at step 8. A ready file is reported again while it stays unchanged.
    const std::vector<Row> rows{
        {"steady", {1, 1, 1, 1, 1}, "...RR"},
        {"s s s t t t t", {1, 1, 1, 2, 2, 2, 2}, "......R"},
        {"changes back", {1, 2, 1, 1, 1, 1}, ".....R"},
        {"vanishes for one scan", {1, 1, 1, 0, 1, 1, 1, 1}, ".......R"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(readiness(row.steps), row.ready) << row.name;
}

TEST(StabilityReady, TheBaselineAndHandledVersionsStayIgnoredUntilTheyChange) {
    const Baseline baseline{{"/in/a.pdf", stamp(1)}};
    // Five scans of the baseline version give nothing. Length 2 first appears at step 6 and is
    // ready at step 9.
    EXPECT_EQ(readiness({1, 1, 1, 1, 1, 2, 2, 2, 2}, baseline), "........R");
    Stability handled;
    handled.handled["/in/a.pdf"] = stamp(1);
    EXPECT_EQ(readiness({1, 1, 1, 1, 2, 2, 2, 2}, {}, handled), ".......R");
    // A handled version forgotten once the file vanished is new again when it returns.
    EXPECT_EQ(readiness({0, 1, 1, 1, 1}, {}, handled), "....R");
}

TEST(StabilityReady, ReadyFilesKeepScanOrder) {
    Stability stability;
    const std::vector<ScannedFile> scanned{{"/in/B.pdf", stamp(1)}, {"/in/a.pdf", stamp(1)}};
    // Both files need the same three scans before the fourth returns them together.
    for (int scan = 0; scan < 3; ++scan)
        EXPECT_TRUE(stability.ready(scanned, {}).empty());
    EXPECT_EQ(stability.ready(scanned, {}), scanned);
}

}  // namespace
