#include "support_spooler.hpp"

#include <algorithm>
#include <fstream>

#include "json/record.hpp"
#include "platform/cups_device_caps.hpp"
#include "platform/cups_devmode.hpp"
#include "windows_print/printers.hpp"
#include "windows_print/tickets.hpp"

namespace sizing_test {
namespace {

constexpr const char* driver_name = "Sizing Driver";

std::vector<std::uint8_t> default_devmode() {
    platform::DriverSettings settings;
    settings.driver_version = 1;
    return platform::encode_devmode(settings).value();
}

class FakePrinter : public platform::PrinterHandle {
  public:
    std::size_t info_size() override { return 512; }
    Result<platform::PrinterInfo> info(std::size_t) override {
        platform::PrinterInfo info;
        info.printer_name = printer_name;
        info.driver_name = driver_name;
        return info;
    }
    long settings_size() override { return static_cast<long>(default_devmode().size()); }
    int default_settings(std::span<std::uint8_t> out) override {
        const auto bytes = default_devmode();
        if (out.size() < bytes.size())
            return platform::settings_answer::failed;
        std::copy(bytes.begin(), bytes.end(), out.begin());
        return platform::settings_answer::ok;
    }
    int prompt_settings(std::span<std::uint8_t>, std::span<const std::uint8_t>) override {
        return platform::settings_answer::failed;
    }
};

class FakeContext : public platform::DeviceContext {
  public:
    explicit FakeContext(platform::DeviceCaps caps) : caps_(caps) {}
    int device_caps(platform::DeviceCap cap) const override { return caps_.get(cap); }

  private:
    platform::DeviceCaps caps_;
};

}  // namespace

Result<std::unique_ptr<platform::PrinterHandle>> FakeSpooler::open(const std::string& name) {
    ++opened;
    if (on_open)
        on_open();
    if (name != printer_name)
        return fail("The printer name is invalid. (os error 1801)");
    return std::unique_ptr<platform::PrinterHandle>(std::make_unique<FakePrinter>());
}

std::unique_ptr<platform::DeviceContext> FakeSpooler::create_dc(const std::string&,
                                                                std::span<const std::uint8_t>) {
    return std::make_unique<FakeContext>(platform::device_caps(media, 254, 254, false));
}

native::HelperRequest preset_request(const std::filesystem::path& folder) {
    native::HelperRequest request;
    request.printer_name = printer_name;
    request.printer_id = windows_print::printer_id(printer_name);
    request.snapshot_path = (folder / "snapshot-sizing.plist").string();
    const auto ticket = windows_print::make_ticket(printer_name, driver_name, default_devmode());
    std::ofstream(request.snapshot_path, std::ios::binary) << json::to_compact(ticket);
    return request;
}

}  // namespace sizing_test
