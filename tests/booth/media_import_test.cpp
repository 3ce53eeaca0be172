// booth_import_media through the test host with scripted pick_file answers: the type, size and
// kind rows, Cancel, entries that are no regular file, and a file that grows while it is copied.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "booth/support_frames.hpp"
#include "booth/support_library.hpp"
#include "support/file_content.hpp"
#include "support/temp_folder.hpp"

namespace {

using booth_test::Json;
using testing_support::read_file;

// One text serves two cases: a file over the size limit and an entry that is no regular file.
constexpr const char* kNotMedia = "Media must be a regular file up to 250 MB.";
constexpr const char* kUnsupported = "Choose a supported local media file.";

// ftruncate sets the length without writing data, so the 250 MB files take next to no space on
// file systems with sparse files. The function returns void because the ASSERT macros need that; a
// failure leaves this function only, not the calling test.
void sparse_file(const std::filesystem::path& path, off_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

struct Row {
    std::string kind;
    std::string chosen;  // "" for Cancel
    std::string error;   // "" when the import succeeds
};

class MediaImport : public ::testing::Test {
  protected:
    std::filesystem::path picked(const std::string& name) const { return originals.path() / name; }

    // The answers are scripted before the host starts and used one per dialog, so they must match
    // the rows that open one. An answer for the "Image" row would stay unused and give every later
    // row the file of the row before it.
    void start(const std::vector<Row>& rows) {
        std::vector<std::string> answers;
        for (const Row& row : rows) {
            if (row.kind == "Image")
                continue;  // refused before any dialog
            answers.push_back(row.chosen.empty()
                                  ? R"({"kind":"pick_file","cancel":true})"
                                  : Json{{"kind", "pick_file"}, {"paths", {row.chosen}}}.dump());
        }
        session.emplace(testing_support::HostSession::Start{answers, nullptr});
    }
    std::filesystem::path store() const { return session->data() / "booth-photos"; }
    // The error code makes a missing store count as 0 instead of throwing. That is the state after
    // the first row, which is refused before anything is stored.
    std::size_t folders() const {
        std::error_code error;
        std::size_t count = 0;
        for (auto entry = std::filesystem::directory_iterator(store(), error);
             !error && entry != std::filesystem::directory_iterator(); ++entry)
            ++count;
        return count;
    }

    testing_support::TempFolder originals;
    // Optional because the host needs its whole list of answers when it is built, which start()
    // puts together from the rows.
    std::optional<testing_support::HostSession> session;
};

TEST_F(MediaImport, EachRowAnswersAsItsTypeAndSizeSay) {
    testing_support::write_file(picked("Holiday.JPG"), booth_test::small_jpeg(8, 8, 90));
    testing_support::write_file(picked("clip.mp4"), "video");
    testing_support::write_file(picked("README"), "text");
    testing_support::write_file(picked("warm.CUBE"), "LUT_3D_SIZE 2\n");
    testing_support::write_file(picked("song.wav.txt"), "text");
    // 250 × 1024 × 1024 is 262,144,000. That size is still accepted, and one byte more is refused.
    sparse_file(picked("largest.mov"), 262'144'000);
    sparse_file(picked("over.mov"), 262'144'001);
    // Opening a FIFO for reading normally waits for a writer, and none comes here. An import that
    // opened it that way would hang instead of answering.
    ASSERT_EQ(::mkfifo(picked("fifo.png").c_str(), 0600), 0);
    std::filesystem::create_directory(picked("folder.png"));
    // Through the link this is a device that never ends, so neither its name nor reading to the
    // end may decide.
    std::filesystem::create_symlink("/dev/zero", picked("zero.png"));
    // A regular file that reads longer than its size: it grows while it is copied.
    std::filesystem::create_symlink("/proc/self/status", picked("grows.png"));

    // The suffix is compared without regard to case, and only the last one counts: song.wav.txt is
    // no audio file. It must also fit the kind, so an mp4 is refused as audio.
    const std::vector<Row> rows{
        {"Image", picked("Holiday.JPG"), "Unknown asset type"},
        {"image", picked("Holiday.JPG"), ""},
        {"audio", picked("clip.mp4"), kUnsupported},
        {"image", picked("README"), kUnsupported},
        {"audio", picked("song.wav.txt"), kUnsupported},
        {"filter", picked("warm.CUBE"), ""},
        {"video", picked("largest.mov"), ""},
        {"video", picked("over.mov"), kNotMedia},
        {"image", picked("fifo.png"), kNotMedia},
        {"image", picked("folder.png"), kNotMedia},
        {"image", picked("zero.png"), kNotMedia},
        {"image", picked("grows.png"), kNotMedia},
        {"image", picked("missing.png"), "No such file or directory (os error 2)"},
        {"image", "https://example.org/a.png",
         "The URI “https://example.org/a.png” is not an absolute URI using the “file” scheme"},
        {"image", "", "Import cancelled."},
    };
    start(rows);
    std::size_t made = 0;
    for (const Row& row : rows) {
        const Json answer = session->call("booth_import_media", {{"kind", row.kind}});
        // Every row that reaches the dialog adds one folder to the store, refused and cancelled
        // rows included. Only "Image" adds none.
        made += row.kind == "Image" ? 0 : 1;
        EXPECT_EQ(folders(), made) << row.chosen;
        if (!row.error.empty()) {
            EXPECT_EQ(answer, Json({{"error", row.error}})) << row.chosen;
            continue;
        }
        ASSERT_TRUE(answer.contains("ok")) << row.chosen << answer.dump();
        const std::filesystem::path chosen = row.chosen;
        const std::filesystem::path copy = answer["ok"]["path"].get<std::string>();
        // The answer keeps the name of the chosen file, even where the copy is stored under
        // another one.
        EXPECT_EQ(answer["ok"]["name"], chosen.filename().string());
        EXPECT_TRUE(std::regex_match(copy.parent_path().filename().string(),
                                     std::regex("asset-[0-9a-f]+-[0-9a-f]+-[0-9a-f]+")));
        EXPECT_EQ(copy.parent_path().parent_path(), store());
        EXPECT_EQ(std::filesystem::file_size(copy), std::filesystem::file_size(chosen));
        // Only small files are compared byte by byte; for the 250 MB one the equal size has to do.
        if (std::filesystem::file_size(chosen) < 1000) {
            EXPECT_EQ(read_file(copy), read_file(chosen));
        }
        // warm.CUBE is stored as asset.cube, and the path from the answer must be one that
        // booth_read_cube takes as it stands.
        if (row.kind == "filter") {
            EXPECT_EQ(copy.filename(), "asset.cube");
            EXPECT_EQ(session->call("booth_read_cube", {{"path", copy.string()}}),
                      Json({{"ok", "LUT_3D_SIZE 2\n"}}));
        }
        std::filesystem::remove(copy);  // the disk need not hold 250 MB for long
    }
    // The import copies and does not move: the original is still there after all rows.
    EXPECT_TRUE(std::filesystem::exists(picked("Holiday.JPG")));
}

}  // namespace
