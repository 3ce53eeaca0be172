#pragma once
// The shared spooler double with one printer whose paper is A4 with margins, for the modes that
// read a preset's paper; and the preset's request with a saved ticket for that printer.
#include <filesystem>

#include "native/records/helper_request.hpp"
#include "platform/cups_device_caps.hpp"
#include "support/test_spooler.hpp"

namespace sizing_test {

inline constexpr const char* printer_name = "Sizing Printer";

// Hundredths of a millimetre, reported at 254 DPI (0.1 mm per pixel).
platform::DeviceCaps caps_of(const platform::MediaGeometry& media);

// The printer with A4 paper and 5 mm margins; its settings dialog always fails.
fake::Spooler sizing_spooler();

// A request of the printer's preset whose ticket is saved in `folder`.
native::HelperRequest preset_request(const std::filesystem::path& folder);

}  // namespace sizing_test
