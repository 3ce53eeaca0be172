#pragma once
// Decoding an image file into an opaque BGRA raster, reduced to a longest edge.
#include <cstdint>
#include <filesystem>

#include "platform/result.hpp"
#include "windows_print/raster.hpp"

namespace windows_print {

struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The size a picture of width × height takes when reduced (never enlarged) to the longest edge.
PixelSize reduced_size(std::uint32_t width, std::uint32_t height, std::uint32_t longest_edge);

// Colours in sRGB, every pixel composited over white; EXIF orientation is not applied here.
Result<Raster> image_stream(const std::filesystem::path& image, std::uint32_t longest_edge);

}  // namespace windows_print
