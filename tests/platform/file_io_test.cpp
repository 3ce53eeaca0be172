/*
 * Runs the system's file operations on real files in temporary folders. The main path is the
 * replacing of a file: create it under a new name, write, flush, close, move it over the target
 * and flush the folder. Success is answered with 0 and failure with the errno value, while
 * create_new gives a descriptor next to its error.
 */
#include "platform/file_io.hpp"

#include <unistd.h>

#include <gtest/gtest.h>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include "support/temp_folder.hpp"

namespace {

using testing_support::read_file;
using testing_support::TempFolder;

namespace fs = std::filesystem;

platform::FileSystem& files() {
    return platform::system_file_system();
}

TEST(SystemFileSystem, CreateNewRefusesAnExistingName) {
    TempFolder temp;
    const fs::path path = temp.path() / "taken";
    std::ofstream(path) << "mine";
    const platform::NewFile file = files().create_new(path);
    EXPECT_EQ(file.fd, -1);
    EXPECT_EQ(file.error, EEXIST);
    // The refused call must not have emptied the existing file.
    EXPECT_EQ(read_file(path), "mine");
}

TEST(SystemFileSystem, WritesFlushesAndReplaces) {
    TempFolder temp;
    const fs::path temporary = temp.path() / "new";
    const fs::path target = temp.path() / "target";
    std::ofstream(target) << "old";
    const platform::NewFile file = files().create_new(temporary);
    ASSERT_EQ(file.error, 0);
    // Three MiB and seven bytes is no whole number of blocks, so a tail lost by a write in pieces
    // would show.
    const std::string content(3 * 1024 * 1024 + 7, 'z');
    const auto* data = reinterpret_cast<const std::uint8_t*>(content.data());
    EXPECT_EQ(files().write_all(file.fd, {data, content.size()}), 0);
    EXPECT_EQ(files().flush(file.fd), 0);
    EXPECT_EQ(files().close(file.fd), 0);
    // The content is flushed before the move, so the target's name does not come to stand for
    // unwritten data; flushing the folder then records the move itself.
    EXPECT_EQ(files().replace(temporary, target), 0);
    EXPECT_EQ(files().flush_folder(temp.path()), 0);
    EXPECT_EQ(read_file(target), content);
    EXPECT_FALSE(fs::exists(temporary));
}

TEST(SystemFileSystem, FailuresGiveTheirErrorNumber) {
    TempFolder temp;
    const fs::path file = temp.path() / "file";
    const fs::path folder = temp.path() / "folder";
    std::ofstream(file) << "x";
    fs::create_directory(folder);
    EXPECT_EQ(files().replace(file, folder), EISDIR);
    EXPECT_EQ(files().replace(temp.path() / "missing", file), ENOENT);
    EXPECT_EQ(files().remove(temp.path() / "missing"), ENOENT);
    EXPECT_EQ(files().create_new(temp.path() / "missing" / "x").error, ENOENT);
    EXPECT_EQ(files().flush(-1), EBADF);
    EXPECT_EQ(files().flush_folder(temp.path() / "missing"), ENOENT);
    const std::uint8_t byte = 0;
    EXPECT_EQ(files().write_all(-1, {&byte, 1}), EBADF);
    // The file was the source of one failed replace and the target of another, and neither changed
    // it.
    EXPECT_EQ(read_file(file), "x");
}

}  // namespace
