// The desktop opener against GIO's own lookup of the default application: a private application
// for PDF files, registered in a temporary XDG data folder, writes down the file it was given.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/gtk_open.hpp"
#include "support/temp_folder.hpp"

namespace {

using namespace std::chrono_literals;

// Creates missing parent folders first, because ofstream does not. The stream is a temporary that
// closes at the end of its statement, so the text is on file when the function returns.
void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// The application runs in its own process, so the log is polled for about ten seconds: 100
// attempts, 100 ms apart. An empty file means "not yet", since the shell's redirection creates it
// before echo writes. The result is "" when nothing arrives.
std::string read_when_written(const std::filesystem::path& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::ifstream file(path);
        std::string line;
        if (std::getline(file, line) && !line.empty())
            return line;
        std::this_thread::sleep_for(100ms);
    }
    return "";
}

class DesktopOpener : public testing::Test {
  protected:
    void SetUp() override {
        const auto data = home.path() / "data";
        // In the Exec line %f becomes an argument after "sh", so the script sees the opened path
        // as $1 and never as script text. The log path is the one part spliced into the script
        // itself.
        write(data / "applications" / "corvanta-pdf-log.desktop",
              "[Desktop Entry]\nType=Application\nName=PDF log\nMimeType=application/pdf;\n"
              "Exec=sh -c 'echo \"$1\" > " +
                  log.string() + "' sh %f\n");
        write(home.path() / "config" / "mimeapps.list",
              "[Default Applications]\napplication/pdf=corvanta-pdf-log.desktop\n");
        ::setenv("HOME", home.path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", "/usr/share", 1);
        ::setenv("XDG_CURRENT_DESKTOP", "", 1);
    }

    testing_support::TempFolder home;
    std::filesystem::path log = home.path() / "opened.log";
};

TEST_F(DesktopOpener, HandsThePdfToTheDefaultApplicationByItsPath) {
    // The space, the semicolon and the $(...) would split the name or create a file "x" if a shell
    // ever parsed it.
    const auto pdf = home.path() / "a preview; $(touch x).pdf";
    write(pdf, "%PDF-1.4\n%%EOF\n");

    EXPECT_TRUE(platform::desktop_document_opener()->open(pdf));

    EXPECT_EQ(read_when_written(log), pdf.string());
    EXPECT_FALSE(std::filesystem::exists(home.path() / "x")) << "the path reached a shell";
}

TEST_F(DesktopOpener, APathThatIsNoFileAddressIsNotOpened) {
    // A file URI needs an absolute path, which this is not.
    EXPECT_FALSE(platform::desktop_document_opener()->open("relative/preview.pdf"));
}

}  // namespace
