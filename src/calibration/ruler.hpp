#pragma once
// The measuring ruler: an L of two axes of one length meeting at a common zero in the upper left
// of the sheet, with ticks, numbers, a title and four lines of instructions, written byte by byte
// as a one-page PDF 1.4 file with the standard Helvetica font.
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace calibration {

struct RulerPdf {
    std::string bytes;
    double length_mm = 0;  // what each printed axis must measure from 0 to its last tick
};

// "cm" draws the metric ruler, any other unit the inch ruler. Touches no file.
Result<RulerPdf> ruler_pdf(double paper_width_mm, double paper_height_mm, std::string_view unit);

}  // namespace calibration
