#pragma once
// Fixtures for the imaging tests: a temporary folder, PDFs from a real producer with qpdf-made
// variants, and PNG, JPEG and TIFF files written with the codec libraries themselves.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include "support/temp_folder.hpp"

namespace imaging_fixtures {

using testing_support::TempFolder;

// A fresh folder below the system's temporary folder, removed with everything in it on drop.

// Runs a command line; returns its exit status and fills `output` with what it printed.
int run(const std::string& command, std::string* output = nullptr);

// A cairo-made PDF (make_test_pdf.py) of `pages` pages of width × height points.
void cairo_pdf(const std::filesystem::path& out, int pages, double width_pt, double height_pt);

// Rewrites a PDF through qpdf after `edit` changed page dictionaries (given by zero-based index).
struct PageEdit {
    std::size_t page = 0;
    std::string key;         // e.g. "/UserUnit"
    std::string value_text;  // a PDF object in text form, e.g. "2" or "/Name" or "[0 0 300 400]"
};
void edit_pdf(const std::filesystem::path& in, const std::filesystem::path& out,
              const std::vector<PageEdit>& edits);

// PNG files written with libpng.
using RowSamples = std::function<std::vector<std::uint8_t>(std::uint32_t y)>;

struct PngSpec {
    PngSpec(std::uint32_t w, std::uint32_t h, int type, RowSamples samples)
        : width(w), height(h), color_type(type), row(std::move(samples)) {}
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    int color_type = 2;  // PNG_COLOR_TYPE_*
    int bit_depth = 8;
    bool interlaced = false;
    std::optional<std::uint32_t> phys_per_unit;  // both axes
    int phys_unit = 1;                           // 1 metre, 0 unknown
    std::vector<std::uint8_t> palette_rgb;       // for colour type 3
    std::vector<std::uint8_t> icc_profile;       // written as iCCP
    RowSamples row;  // sample bytes of row y, packed for the colour type and depth
};
void write_png(const std::filesystem::path& out, const PngSpec& spec);

// JPEG files written with libjpeg: components 1 (grey), 3 (RGB) or 4 (CMYK, Adobe-inverted as
// Photoshop writes it). Density in dots per inch when given.
struct JpegSpec {
    JpegSpec(std::uint32_t w, std::uint32_t h, int c, RowSamples samples)
        : width(w), height(h), components(c), row(std::move(samples)) {}
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    int components = 3;
    std::optional<std::uint16_t> density_dpi;
    std::vector<std::uint8_t> icc_profile;
    RowSamples row;  // width × components bytes
    int quality = 95;
};
void write_jpeg(const std::filesystem::path& out, const JpegSpec& spec);

// RGB rows of a photograph stand-in: smooth light falling across the frame, edges and fine grain,
// so that neither runs of one colour nor a plain gradient make it easy. The same every time.
RowSamples photo_rows(std::uint32_t width, std::uint32_t height);

// An uncompressed baseline RGB TIFF, and the pixels of one (as LittleCMS's tificc writes them).
void write_rgb_tiff(const std::filesystem::path& out, std::uint32_t width, std::uint32_t height,
                    const std::vector<std::uint8_t>& rgb);
std::vector<std::uint8_t> read_rgb_tiff(const std::filesystem::path& in);

}  // namespace imaging_fixtures
