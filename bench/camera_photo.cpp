// Writes the benches' camera photograph: a real photograph that Debian ships (mate-backgrounds),
// stretched to 6000 × 4000 pixels (24 Mpx) and saved at quality 95 with a density of 600 DPI, so
// that it compresses and decodes as a camera's picture does, unlike a synthetic one.
//
//   bench_camera_photo OUT.jpg      exit status 3 when the source photograph is not installed
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/jpeg_decoder.hpp"
#include "windows_print/support_imaging_fixtures.hpp"

namespace {

constexpr const char* source = "/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg";
constexpr std::uint32_t width = 6000;
constexpr std::uint32_t height = 4000;

struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb;
};

Result<Picture> decoded(const std::filesystem::path& path) {
    Picture picture;
    const auto begin = [&](std::uint32_t w, std::uint32_t h) -> Status {
        picture.width = w;
        picture.height = h;
        picture.rgb.reserve(std::size_t{w} * h * 3);
        return {};
    };
    const auto row = [&](const std::uint8_t* bgra) {
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            picture.rgb.insert(picture.rgb.end(), {bgra[4 * x + 2], bgra[4 * x + 1], bgra[4 * x]});
        }
    };
    TRY(platform::jpeg_decode(path, 0, 0, begin, row));
    return picture;
}

// Row y of the picture stretched bilinearly to width × height.
std::vector<std::uint8_t> stretched_row(const Picture& picture, std::uint32_t y) {
    std::vector<std::uint8_t> out(std::size_t{width} * 3);
    const double sy = (y + 0.5) * picture.height / height - 0.5;
    const auto y0 = static_cast<std::uint32_t>(std::max(0.0, sy));
    const std::uint32_t y1 = std::min(y0 + 1, picture.height - 1);
    const double fy = std::clamp(sy - y0, 0.0, 1.0);
    for (std::uint32_t x = 0; x < width; ++x) {
        const double sx = (x + 0.5) * picture.width / width - 0.5;
        const auto x0 = static_cast<std::uint32_t>(std::max(0.0, sx));
        const std::uint32_t x1 = std::min(x0 + 1, picture.width - 1);
        const double fx = std::clamp(sx - x0, 0.0, 1.0);
        for (int c = 0; c < 3; ++c) {
            const auto at = [&](std::uint32_t px, std::uint32_t py) {
                return picture.rgb[(std::size_t{py} * picture.width + px) * 3 + c];
            };
            const double top = at(x0, y0) * (1 - fx) + at(x1, y0) * fx;
            const double bottom = at(x0, y1) * (1 - fx) + at(x1, y1) * fx;
            out[std::size_t{x} * 3 + c] =
                static_cast<std::uint8_t>(top * (1 - fy) + bottom * fy + 0.5);
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_camera_photo OUT.jpg\n");
        return 2;
    }
    if (!std::filesystem::exists(source)) {
        std::fprintf(stderr, "%s is missing (Debian package mate-backgrounds)\n", source);
        return 3;
    }
    auto picture = decoded(source);
    if (!picture) {
        std::fprintf(stderr, "%s\n", picture.error().c_str());
        return 1;
    }
    imaging_fixtures::JpegSpec spec(width, height, 3,
                                    [&](std::uint32_t y) { return stretched_row(*picture, y); });
    spec.quality = 95;
    spec.density_dpi = 600;
    imaging_fixtures::write_jpeg(argv[1], spec);
    return 0;
}
