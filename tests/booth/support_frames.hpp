#pragma once
// Camera frames as the web view sends them: JPEGs made at test time, Base64 encoded.
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

namespace booth_test {

// A real JPEG of one shade, encoded by cjpeg.
std::string small_jpeg(int width, int height, unsigned char shade);
// `bytes` bytes that start and end like a JPEG; only the markers are real.
std::string marked_frame(std::size_t bytes);
std::string base64(const std::string& bytes);

// Every file below `folder` with its content; empty when the folder is missing.
std::map<std::string, std::string> tree_of(const std::filesystem::path& folder);

}  // namespace booth_test
