#pragma once
// Numbers as the sized PDFs write them.
#include <string>

namespace windows_print::source_sizing {

// Fixed notation with exactly 10 digits after the point; a value that prints as zero has no sign.
std::string fixed_10(double value);

// The fewest fixed-notation digits that read back as the same 32-bit float (PDF has no exponents).
std::string shortest_float(float value);

// Millimetres to PDF points.
inline double points(double mm) {
    return mm * 72 / 25.4;
}

}  // namespace windows_print::source_sizing
