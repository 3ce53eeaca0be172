#pragma once
// The spooler double of every test: it answers what the test sets, including sizes no real print
// system reports, or passes every call on to a real spooler; it counts the calls so a test can tell
// what was asked for (nothing after a refused size, no printer opened before a refusal).
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/cups_device_caps.hpp"
#include "platform/cups_devmode.hpp"
#include "platform/cups_spooler.hpp"

namespace fake {

struct Printer {
    platform::PrinterInfo info{};
    std::size_t info_size = 512;  // what the size query reports
    long settings_size = platform::devmode::total_size;
    std::deque<long> next_settings_sizes{};  // answered first, one per size query
    std::vector<std::uint8_t> defaults{};    // written by default_settings
    int default_answer = platform::settings_answer::ok;
    int prompt_answer = platform::settings_answer::ok;
    std::vector<std::uint8_t> prompted{};  // written by prompt_settings on ok
};

struct Calls {
    int printers = 0;
    int info = 0;
    int default_settings = 0;
    int prompt_settings = 0;
    int open = 0;
};

inline std::vector<std::uint8_t> devmode(std::uint16_t driver_version = 7) {
    platform::DriverSettings settings{
        .driver_version = driver_version,
        .color_choice = true,
        .options = {{"media", "iso_a4_210x297mm"}, {"print-color-mode", "color"}}};
    return platform::encode_devmode(settings).value();
}

class Spooler final : public platform::Spooler {
  public:
    std::optional<std::size_t> list_size;  // default: what the printers take
    std::vector<Printer> installed;
    std::optional<std::string> list_failure;
    std::optional<std::string> open_failure;
    std::optional<platform::DeviceCaps> device_caps;  // of every device context; none: refused
    std::function<void()> on_open;                    // runs whenever a printer is opened
    platform::Spooler* passes_to = nullptr;           // when set, answers every call instead
    Calls calls;

    Result<std::size_t> printers_size() override {
        if (passes_to)
            return passes_to->printers_size();
        return list_size.value_or(installed.size() * 256);
    }
    Result<std::vector<platform::PrinterInfo>> printers(std::size_t size) override {
        ++calls.printers;
        if (passes_to)
            return passes_to->printers(size);
        if (list_failure)
            return fail(*list_failure);
        std::vector<platform::PrinterInfo> infos;
        for (const auto& printer : installed)
            infos.push_back(printer.info);
        return infos;
    }
    Result<std::unique_ptr<platform::PrinterHandle>> open(const std::string& name) override;
    std::unique_ptr<platform::DeviceContext> create_dc(
        const std::string& name, std::span<const std::uint8_t> settings) override;
};

class Handle final : public platform::PrinterHandle {
  public:
    Handle(Printer& printer, Calls& calls) : printer_(printer), calls_(calls) {}

    std::size_t info_size() override { return printer_.info_size; }
    Result<platform::PrinterInfo> info(std::size_t) override {
        ++calls_.info;
        return printer_.info;
    }
    long settings_size() override {
        if (printer_.next_settings_sizes.empty())
            return printer_.settings_size;
        const long size = printer_.next_settings_sizes.front();
        printer_.next_settings_sizes.pop_front();
        return size;
    }
    int default_settings(std::span<std::uint8_t> out) override {
        ++calls_.default_settings;
        return write(out, printer_.defaults, printer_.default_answer);
    }
    int prompt_settings(std::span<std::uint8_t> out, std::span<const std::uint8_t>) override {
        ++calls_.prompt_settings;
        return write(out, printer_.prompted, printer_.prompt_answer);
    }

  private:
    static int write(std::span<std::uint8_t> out, const std::vector<std::uint8_t>& bytes,
                     int answer) {
        if (answer != platform::settings_answer::ok)
            return answer;
        std::copy_n(bytes.begin(), std::min(bytes.size(), out.size()), out.begin());
        return answer;
    }

    Printer& printer_;
    Calls& calls_;
};

class DeviceContext final : public platform::DeviceContext {
  public:
    explicit DeviceContext(platform::DeviceCaps caps) : caps_(caps) {}
    int device_caps(platform::DeviceCap cap) const override { return caps_.get(cap); }

  private:
    platform::DeviceCaps caps_;
};

inline std::unique_ptr<platform::DeviceContext> Spooler::create_dc(
    const std::string& name, std::span<const std::uint8_t> settings) {
    if (passes_to)
        return passes_to->create_dc(name, settings);
    if (!device_caps)
        return nullptr;
    return std::make_unique<DeviceContext>(*device_caps);
}

inline Result<std::unique_ptr<platform::PrinterHandle>> Spooler::open(const std::string& name) {
    ++calls.open;
    if (on_open)
        on_open();
    if (passes_to)
        return passes_to->open(name);
    if (open_failure)
        return fail(*open_failure);
    for (auto& printer : installed) {
        if (printer.info.printer_name == name) {
            return std::unique_ptr<platform::PrinterHandle>(
                std::make_unique<Handle>(printer, calls));
        }
    }
    return fail("The printer name is invalid. (0x00000709)");
}

}  // namespace fake
