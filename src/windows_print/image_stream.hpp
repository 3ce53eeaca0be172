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

// Takes a raster's rows as they are finished, a band at a time from the top, while the rest is
// still being decoded.
class FinishedRows {
  public:
    virtual ~FinishedRows() = default;
    // The band's pixels stay where they are until drain() has returned.
    virtual void band(const RasterView& rows) = 0;
    // Called once before the decoding returns, however it ends: returns when no band is in use.
    virtual void drain() = 0;
};

// Colours in sRGB, every pixel composited over white; EXIF orientation is not applied here.
// `finished`, when given, is told of every band of rows as soon as it is complete.
Result<Raster> image_stream(const std::filesystem::path& image, std::uint32_t longest_edge,
                            FinishedRows* finished = nullptr);

}  // namespace windows_print
