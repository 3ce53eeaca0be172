/*
 * Creates real files, links and special files in a fresh temporary folder and compares what
 * native::validate_file says about each path with an exact text. The fixture folds both kinds of
 * result into one string, so a single table can mix accepted and refused paths. The first test
 * varies names and leading bytes, the second reaches files through symbolic links, and the third
 * uses a FIFO, a socket and devices. Expected paths are built from the same root as the files, so
 * that root has to be in resolved form before anything is written.
 */
#include "native/records/validate_file.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class ValidateFile : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "validate-file-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer, and pattern holds the real name afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // Accepted paths come back with links resolved. If the temporary folder were itself
        // reached through a link, an unresolved root would make every "ok" row differ.
        root_ = fs::canonical(pattern);
    }
    // remove_all deletes symbolic links without following them, so the links to devices and the
    // looping links do no harm here.
    void TearDown() override { fs::remove_all(root_); }

    // The stream is a temporary that is closed at the end of its statement, so the bytes are in
    // the file before the path is returned. A folder within the name must already exist.
    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path path = root_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    std::string at(const std::string& name) const { return (root_ / name).string(); }

    // Gives "ok: " and the resolved path, or the bare error message.
    std::string outcome(const std::string& path) const {
        const auto result = native::validate_file(path);
        return result.ok() ? "ok: " + result->string() : result.error();
    }

    fs::path root_;
};

const std::string pdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
// The length is given because the text contains NUL bytes: 8 of signature, 4 of chunk length and 4
// of chunk type make 16. Without it the string would end after the signature.
const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
const std::string jpeg = "\xFF\xD8\xFF\xE0\x00\x10JFIF";

TEST_F(ValidateFile, OneTableOverRealFiles) {
    write("Poster.PDF", pdf);
    write("Poster.txt", pdf);
    write("Poster", pdf);
    // A leading dot does not start an extension, so this name has none, and the next one has only
    // a dot.
    write(".pdf", pdf);
    write("trailing.", pdf);
    write("late.pdf", std::string(100, ' ') + pdf);
    // 1019 spaces and the 5 bytes of the marker end exactly at byte 1024, which is still accepted.
    // With 1020 spaces the marker's last byte is number 1025, and the file is refused.
    write("edge.pdf", std::string(1019, ' ') + "%PDF-");
    write("straddling.pdf", std::string(1020, ' ') + "%PDF-");
    write("far.pdf", std::string(1030, ' ') + pdf);
    write("empty.pdf", "");
    // Good contents under another type's extension: the extension decides which signature is
    // expected, and the message repeats it in capitals.
    write("b.jpeg", png);
    write("c.PNG", jpeg);
    // Seven of the eight signature bytes are not enough.
    write("short.png", png.substr(0, 7));
    write("d.jpg", "\xFF\xD8");
    write("e.Jpg", "\xFF\xD9\xFF");
    write("photo.JPEG", jpeg);
    write("f.png", png);
    // Three bytes, FF D8 FF, are all that a JPEG has to show.
    write("g.jpg", jpeg.substr(0, 3));
    fs::create_directory(root_ / "folder.pdf");

    // The path is a std::string because one row has a NUL inside: 6 characters, the NUL and 5 more
    // make the 12 given there. The long rows exceed the system's limits for a single name and for
    // a whole path.
    struct Case {
        std::string path;
        std::string expected;
    };
    // clang-format off
    const Case cases[] = {
        {"photo.jpg", "Choose a local PDF, PNG or JPEG file using Browse."},
        {"", "Choose a local PDF, PNG or JPEG file using Browse."},
        {"./photo.jpg", "Choose a local PDF, PNG or JPEG file using Browse."},
        {at("missing.pdf"), "The artwork file is unavailable: No such file or directory (os error 2)"},
        {at("Poster.PDF/inner.pdf"), "The artwork file is unavailable: Not a directory (os error 20)"},
        {at("folder.pdf"), "Choose a file, not a folder."},
        {at("Poster.PDF"), "ok: " + at("Poster.PDF")},
        {at("folder.pdf/../Poster.PDF"), "ok: " + at("Poster.PDF")},
        {at("Poster.txt"), "Only PDF, PNG and JPEG artwork is supported."},
        {at("Poster"), "Only PDF, PNG and JPEG artwork is supported."},
        {at(".pdf"), "Only PDF, PNG and JPEG artwork is supported."},
        {at("trailing."), "Only PDF, PNG and JPEG artwork is supported."},
        {at("late.pdf"), "ok: " + at("late.pdf")},
        {at("edge.pdf"), "ok: " + at("edge.pdf")},
        {at("straddling.pdf"), "This file is not a valid PDF document."},
        {at("far.pdf"), "This file is not a valid PDF document."},
        {at("empty.pdf"), "This file is not a valid PDF document."},
        {at("b.jpeg"), "This file is not a valid JPEG document."},
        {at("c.PNG"), "This file is not a valid PNG document."},
        {at("short.png"), "This file is not a valid PNG document."},
        {at("d.jpg"), "This file is not a valid JPG document."},
        {at("e.Jpg"), "This file is not a valid JPG document."},
        {at("photo.JPEG"), "ok: " + at("photo.JPEG")},
        {at("f.png"), "ok: " + at("f.png")},
        {at("g.jpg"), "ok: " + at("g.jpg")},
        {std::string("/tmp/a\0b.pdf", 12), "The artwork file is unavailable: Invalid argument (os error 22)"},
        {"/tmp/" + std::string(5000, 'n') + ".pdf", "The artwork file is unavailable: File name too long (os error 36)"},
        {std::string(4100, '/') + "tmp/a.pdf", "The artwork file is unavailable: File name too long (os error 36)"},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(outcome(c.path), c.expected) << c.path;
}

// The target's name and contents count, not the link's: link.pdf leads to a PNG and passes, while
// notes.pdf leads to PDF bytes in a .txt file and is refused.
TEST_F(ValidateFile, LinksAreResolvedAndTheTargetIsJudged) {
    write("real.png", png);
    write("notes.txt", pdf);
    write("inner.pdf", pdf);
    fs::create_directory(root_ / "dir");
    fs::create_directory(root_ / "real-dir");
    write("real-dir/a.pdf", pdf);
    fs::create_symlink(root_ / "real.png", root_ / "link.pdf");
    fs::create_symlink(root_ / "notes.txt", root_ / "notes.pdf");
    // A relative target is resolved from the folder that holds the link, not from the working
    // directory.
    fs::create_symlink("inner.pdf", root_ / "relative.pdf");
    fs::create_symlink(root_ / "link.pdf", root_ / "chain.pdf");
    fs::create_symlink(root_ / "dir", root_ / "dir-link.pdf");
    fs::create_symlink(root_ / "real-dir", root_ / "linked-dir");
    fs::create_symlink(root_ / "nowhere.pdf", root_ / "dangling.pdf");
    // A link may be created before its target exists, so the two can point at each other.
    fs::create_symlink(root_ / "loop-b.pdf", root_ / "loop-a.pdf");
    fs::create_symlink(root_ / "loop-a.pdf", root_ / "loop-b.pdf");
    // The byte FF never occurs in UTF-8. The path given in the table is plain text, and only the
    // resolved one is not, so the check has to look at the result of resolving.
    fs::create_directory(root_ / "odd-\xff");
    write("odd-\xff/a.pdf", pdf);
    fs::create_symlink(root_ / "odd-\xff" / "a.pdf", root_ / "plain.pdf");

    struct Case {
        std::string path;
        std::string expected;
    };
    // clang-format off
    const Case cases[] = {
        {at("link.pdf"), "ok: " + at("real.png")},
        {at("chain.pdf"), "ok: " + at("real.png")},
        {at("relative.pdf"), "ok: " + at("inner.pdf")},
        {at("linked-dir/a.pdf"), "ok: " + at("real-dir/a.pdf")},
        {at("notes.pdf"), "Only PDF, PNG and JPEG artwork is supported."},
        {at("dir-link.pdf"), "Choose a file, not a folder."},
        {at("dangling.pdf"), "The artwork file is unavailable: No such file or directory (os error 2)"},
        {at("loop-a.pdf"), "The artwork file is unavailable: Too many levels of symbolic links (os error 40)"},
        {at("plain.pdf"), "The artwork file is unavailable: Invalid or incomplete multibyte or wide character (os error 84)"},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(outcome(c.path), c.expected) << c.path;
}

// Opening a FIFO for reading waits for a writer, and opening a device can have side effects: these
// are refused from their attributes alone. A hang here would mean the FIFO was opened.
TEST_F(ValidateFile, SpecialFilesAreRefusedBeforeTheyAreOpened) {
    ASSERT_EQ(::mkfifo(at("pipe.pdf").c_str(), 0600), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = at("socket.png");
    // The strict comparison leaves room for a final NUL. copy does not write one; it comes from
    // the zeroed structure.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    socket_path.copy(address.sun_path, socket_path.size());
    // Binding alone creates the socket's file, so no listen call is needed.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fs::create_symlink("/dev/zero", root_ / "zero.jpg");

    // /dev/null has no artwork extension and still gets the message about files, so the kind of
    // file is judged before the name.
    for (const std::string& path :
         {at("pipe.pdf"), socket_path, at("zero.jpg"), std::string("/dev/null")}) {
        EXPECT_EQ(outcome(path), "Choose a file, not a folder.") << path;
    }
    ::close(listener);
}

}  // namespace
