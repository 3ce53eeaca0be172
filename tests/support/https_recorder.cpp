/*
 * Registers a shell script as the https handler of a private home and reads back what it was
 * handed. Script and class meet only in the record file: the script appends to it, and each look
 * here reads it again from the start.
 */
#include "support/https_recorder.hpp"

#include <sys/stat.h>

#include <fstream>
#include <thread>

namespace testing_support {

HttpsRecorder::HttpsRecorder(const std::filesystem::path& home)
    : record_(home / "browser-addresses.txt") {
    const std::filesystem::path script = home / "record-address.sh";
    {
        // The scope closes the stream, so the whole script is on disk before it becomes
        // executable.
        std::ofstream out(script);
        out << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record_.string() << "'\n";
    }
    ::chmod(script.c_str(), 0700);
    const std::filesystem::path applications = home / ".local" / "share" / "applications";
    std::filesystem::create_directories(applications);
    {
        std::ofstream out(applications / "corvanta-test-recorder.desktop");
        out << "[Desktop Entry]\nType=Application\nName=Address recorder\nExec=" << script.string()
            << " %u\nMimeType=x-scheme-handler/https;\nNoDisplay=true\n";
    }
    std::filesystem::create_directories(home / ".config");
    std::ofstream out(home / ".config" / "mimeapps.list");
    out << "[Default Applications]\nx-scheme-handler/https=corvanta-test-recorder.desktop\n";
}

std::vector<std::string> HttpsRecorder::addresses() const {
    std::vector<std::string> lines;
    // Until a first address arrives there may be no file; the failed open then gives an empty
    // list.
    std::ifstream in(record_);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::optional<std::string> HttpsRecorder::wait_for_address(std::size_t count,
                                                           std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto lines = addresses();
        // `count` doubles as an index: after 2 earlier addresses, a third line makes the size 3
        // and lines[2] is returned.
        if (lines.size() > count)
            return lines[count];
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace testing_support
