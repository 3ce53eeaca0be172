#pragma once
// A spooler with one printer whose paper is A4 with margins, for the modes that read a preset's
// paper; and the preset's request with a saved ticket for that printer.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "native/helper_request.hpp"
#include "platform/cups_device_caps.hpp"
#include "platform/cups_spooler.hpp"

namespace sizing_test {

inline constexpr const char* printer_name = "Sizing Printer";

class FakeSpooler : public platform::Spooler {
  public:
    // Hundredths of a millimetre; the device context reports it at 254 DPI (0.1 mm per pixel).
    platform::MediaGeometry media{21000, 29700, 500, 500, 500, 500};
    int opened = 0;
    // Runs whenever the printer is opened.
    std::function<void()> on_open;

    Result<std::size_t> printers_size() override { return std::size_t{0}; }
    Result<std::vector<platform::PrinterInfo>> printers(std::size_t) override {
        return std::vector<platform::PrinterInfo>{};
    }
    Result<std::unique_ptr<platform::PrinterHandle>> open(const std::string& name) override;
    std::unique_ptr<platform::DeviceContext> create_dc(const std::string& name,
                                                       std::span<const std::uint8_t>) override;
};

// A request of the printer's preset whose ticket is saved in `folder`.
native::HelperRequest preset_request(const std::filesystem::path& folder);

}  // namespace sizing_test
