// Whole-file and head reads: regular files only, and never a wait on a pipe or a device.
#include "platform/file_read.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <cerrno>
#include <fstream>
#include <string>

#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;

TEST(FileRead, ReadsARegularFileWholeOrItsHead) {
    testing_support::TempFolder temp;
    const std::string content(100000, 'r');
    testing_support::write_file(temp / "state.json", content);
    EXPECT_EQ(platform::read_whole_file(temp / "state.json").bytes, content);
    EXPECT_EQ(platform::read_file_head(temp / "state.json", 10).bytes, std::string(10, 'r'));
}

TEST(FileRead, RefusesWhatIsNotARegularFileWithoutWaiting) {
    testing_support::TempFolder temp;
    ASSERT_EQ(::mkfifo((temp / "fifo").c_str(), 0600), 0);
    fs::create_directory(temp / "folder");
    const struct {
        fs::path path;
        int error;
    } cases[] = {
        {temp / "fifo", EINVAL},  // nobody writes: a blocking open would wait for ever
        {"/dev/zero", EINVAL},    // endless
        {temp / "folder", EISDIR},
        {temp / "missing", ENOENT},
    };
    for (const auto& c : cases) {
        const platform::FileContent whole = platform::read_whole_file(c.path);
        EXPECT_EQ(whole.error_number, c.error) << c.path;
        EXPECT_TRUE(whole.bytes.empty()) << c.path;
        EXPECT_EQ(platform::read_file_head(c.path, 16).error_number, c.error) << c.path;
    }
}

}  // namespace
