#pragma once
// A page of a PDF the helper wrote, rasterised by pdftoppm, and its pixels looked up by position in
// millimetres from the page's top left corner.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/file_content.hpp"
#include "support/run_program.hpp"
#include "support/temp_folder.hpp"

namespace booth_test {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
    return out << "rgb(" << colour.r << ", " << colour.g << ", " << colour.b << ")";
}

// Within `tolerance` levels on every channel.
inline bool near(const Rgb& a, const Rgb& b, int tolerance = 24) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

struct Raster {
    int width = 0;
    int height = 0;
    double pixels_per_mm = 0;
    std::vector<std::uint8_t> rgb;

    Rgb at(int x, int y) const {
        const std::size_t i = (std::size_t(y) * width + x) * 3;
        return {rgb.at(i), rgb.at(i + 1), rgb.at(i + 2)};
    }
    Rgb at_mm(double x, double y) const {
        return at(static_cast<int>(x * pixels_per_mm), static_cast<int>(y * pixels_per_mm));
    }
};

// Page `page` (from 1) at `dpi`; an empty raster when pdftoppm fails.
inline Raster page_raster(const std::filesystem::path& pdf, int page, int dpi = 100) {
    testing_support::TempFolder folder;
    const std::string out = (folder.path() / "page").string();
    const testing_support::ProgramRun run = testing_support::run_program(
        {"pdftoppm", "-r", std::to_string(dpi), "-f", std::to_string(page), "-l",
         std::to_string(page), "-singlefile", pdf.string(), out});
    Raster raster;
    if (run.exit_code != 0)
        return raster;
    const std::string ppm = testing_support::read_file(out + ".ppm");
    std::istringstream header(ppm);
    std::string magic;
    int maximum = 0;
    header >> magic >> raster.width >> raster.height >> maximum;
    const auto start = static_cast<std::size_t>(header.tellg()) + 1;
    if (magic != "P6" || maximum != 255 ||
        ppm.size() < start + std::size_t(raster.width) * raster.height * 3)
        return {};
    raster.rgb.assign(ppm.begin() + static_cast<std::ptrdiff_t>(start), ppm.end());
    raster.pixels_per_mm = dpi / 25.4;
    return raster;
}

}  // namespace booth_test
