/*
 * Makes image bytes for the tests and reads a folder tree back as a map that two moments of a test
 * can be compared by. small_jpeg writes a PPM into a temporary folder and collects what cjpeg
 * prints, while marked_frame builds its bytes without any encoder. The functions share no state.
 */
#include "booth/support_frames.hpp"

#include <stdio.h>

#include <array>
#include <stdexcept>
#include <string_view>

#include "platform/crypto_base64.hpp"
#include "support/file_content.hpp"
#include "support/temp_folder.hpp"

namespace booth_test {

std::string small_jpeg(int width, int height, unsigned char shade) {
    testing_support::TempFolder folder;
    const std::string header =
        "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    // Three bytes a pixel, all of one value, so the picture is grey: 4 by 2 pixels take 24 bytes.
    testing_support::write_file(folder.path() / "in.ppm",
                                header + std::string(std::size_t(width) * height * 3, shade));
    const std::string command = "cjpeg -quality 90 '" + (folder.path() / "in.ppm").string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run cjpeg");
    std::string jpeg;
    std::array<char, 4096> buffer;
    while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe))
        jpeg.append(buffer.data(), got);
    // popen succeeds even when the shell finds no cjpeg; only the exit status tells.
    if (::pclose(pipe) != 0 || jpeg.size() < 4)
        throw std::runtime_error("cjpeg failed");
    return jpeg;
}

std::string marked_frame(std::size_t bytes) {
    std::string frame(bytes, 'j');
    frame.replace(0, 3, "\xFF\xD8\xFF");
    // Needs at least 2 bytes, or the position wraps round and replace throws.
    frame.replace(bytes - 2, 2, "\xFF\xD9");
    return frame;
}

std::string base64(const std::string& bytes) {
    return platform::base64_encode(bytes);
}

std::map<std::string, std::string> tree_of(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (auto entry = std::filesystem::recursive_directory_iterator(folder, error);
         !error && entry != std::filesystem::recursive_directory_iterator();
         entry.increment(error)) {
        files[entry->path().string()] =
            entry->is_regular_file() ? testing_support::read_file(entry->path()) : "<folder>";
    }
    return files;
}

}  // namespace booth_test
