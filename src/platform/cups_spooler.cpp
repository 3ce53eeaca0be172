/*
 * Implements the spooler interface on libcups. CupsSpooler lists the queues, opens one as a
 * CupsPrinterHandle or makes a device context for it; the handle keeps the destination and looks
 * up the rest when it is asked. Sizes and contents come from separate requests, so a caller's
 * buffer size is compared with fresh data each time. Settings travel as encoded bytes: they are
 * decoded to options, completed by a QueueDriver connected for that one call, and encoded again.
 * The spooler and its handles share one settings dialog.
 */
#include "platform/cups_spooler.hpp"

#include <cups/cups.h>

#include <algorithm>

#include "platform/cups_devmode.hpp"
#include "platform/cups_error.hpp"
#include "platform/cups_handles.hpp"
#include "platform/cups_printer_list.hpp"
#include "platform/cups_queue_driver.hpp"

namespace platform {
namespace {

// The answer when the data no longer fits the buffer size the caller passed, for instance because
// a queue was added after it asked for the size.
const Error grew_meanwhile{"The data area passed to a system call is too small. (0x0000007A)"};

// Holds capabilities worked out once, at creation; later changes to the queue do not show in it.
class CupsDeviceContext final : public DeviceContext {
  public:
    explicit CupsDeviceContext(DeviceCaps caps) : caps_(caps) {}
    int device_caps(DeviceCap cap) const override { return caps_.get(cap); }

  private:
    DeviceCaps caps_;
};

// Writes everything or nothing: on an encoding error or a buffer that is too small, out is left
// untouched. In a larger buffer the bytes after the settings keep their old content.
int write_settings(std::span<std::uint8_t> out, const Result<std::vector<std::uint8_t>>& bytes) {
    if (!bytes || bytes->size() > out.size())
        return settings_answer::failed;
    std::copy(bytes->begin(), bytes->end(), out.begin());
    return settings_answer::ok;
}

// Options the dialog may change; the rest of its answer is ignored.
bool is_setting(const std::string& name) {
    return name == "media" || name == "print-color-mode" || name == "print-quality" ||
           name == "sides" || name == "orientation-requested" || name == "copies";
}

class CupsPrinterHandle final : public PrinterHandle {
  public:
    CupsPrinterHandle(cups::DestPtr dest, std::shared_ptr<SettingsDialog> dialog)
        : dest_(std::move(dest)), dialog_(std::move(dialog)) {}

    // There is no way to report an error here, so 0 stands for a failed request as well as for a
    // queue that is gone.
    std::size_t info_size() override {
        auto found = find_info();
        return found ? info_bytes(*found) : 0;
    }

    Result<PrinterInfo> info(std::size_t buffer_size) override {
        auto found = find_info();
        if (!found)
            return fail(found.error());
        // buffer_size is only compared; the record itself is returned as an object and no bytes
        // are written here.
        if (info_bytes(*found) > buffer_size)
            return grew_meanwhile;
        return found;
    }

    // The same for every queue, so no connection is made.
    long settings_size() override { return static_cast<long>(devmode::total_size); }

    int default_settings(std::span<std::uint8_t> out) override {
        auto driver = cups::QueueDriver::connect(*dest_);
        if (!driver)
            return settings_answer::failed;
        auto options = driver->default_options();
        if (!options)
            return settings_answer::failed;
        return write_settings(out, encode_devmode(driver->settings(std::move(options).take())));
    }

    int prompt_settings(std::span<std::uint8_t> out, std::span<const std::uint8_t> in) override {
        auto driver = cups::QueueDriver::connect(*dest_);
        if (!driver || !dialog_)
            return settings_answer::failed;
        // Settings this driver did not make start from its defaults, as a driver would do.
        auto start = decode_devmode(in);
        // Replaces the failed decoding with the defaults, so the second test fails only when
        // neither source gave options.
        if (!start)
            start = driver->default_options();
        if (!start)
            return settings_answer::failed;
        // The answer has two layers: an error means the dialog failed, and a success without a
        // value means the user cancelled. Only the innermost map holds choices.
        const auto answer =
            dialog_->run({.printer = dest_->name, .options = *start, .media = driver->media()});
        if (!answer)
            return settings_answer::failed;
        if (!answer->has_value())
            return settings_answer::cancel;
        // Starting from the options shown keeps those the dialog does not mention. If start has
        // "sides" and "media" and the answer brings a new "media" and an unknown name, "media"
        // changes, "sides" stays and the unknown name is dropped.
        CupsOptions chosen = *start;
        for (const auto& [name, value] : **answer) {
            if (is_setting(name))
                chosen[name] = value;
        }
        return write_settings(out, encode_devmode(driver->settings(std::move(chosen))));
    }

  private:
    // Reads the whole list again on each call, so the facts are current and a queue removed since
    // it was opened is reported as not found.
    Result<PrinterInfo> find_info() const {
        auto infos = cups_printer_list();
        if (!infos)
            return fail(infos.error());
        for (auto& info : *infos) {
            // info refers to an element of the local list, so without the move the record would be
            // copied.
            if (info.printer_name == dest_->name)
                return std::move(info);
        }
        return fail(queue_not_found_text);
    }

    cups::DestPtr dest_;
    std::shared_ptr<SettingsDialog> dialog_;
};

class CupsSpooler final : public Spooler {
  public:
    explicit CupsSpooler(std::shared_ptr<SettingsDialog> dialog) : dialog_(std::move(dialog)) {}

    Result<std::size_t> printers_size() override {
        auto infos = cups_printer_list();
        if (!infos)
            return fail(infos.error());
        return info_bytes(*infos);
    }

    Result<std::vector<PrinterInfo>> printers(std::size_t buffer_size) override {
        auto infos = cups_printer_list();
        // A failed request skips the comparison and is returned below with its own error.
        if (infos && info_bytes(*infos) > buffer_size)
            return grew_meanwhile;
        return infos;
    }

    Result<std::unique_ptr<PrinterHandle>> open(const std::string& name) override {
        auto dest = named_dest(name);
        if (!dest)
            return fail(dest.error());
        return std::unique_ptr<PrinterHandle>(
            std::make_unique<CupsPrinterHandle>(std::move(dest).take(), dialog_));
    }

    // Null stands for every failure: unreadable settings, an unknown queue, a failed connection,
    // or a paper size that is missing or not offered. Unlike prompt_settings, this does not fall
    // back to the queue's defaults.
    std::unique_ptr<DeviceContext> create_dc(const std::string& name,
                                             std::span<const std::uint8_t> settings) override {
        auto options = decode_devmode(settings);
        auto dest = named_dest(name);
        if (!options || !dest)
            return nullptr;
        auto driver = cups::QueueDriver::connect(**dest);
        if (!driver)
            return nullptr;
        const auto media = options->find("media");
        if (media == options->end())
            return nullptr;
        const auto geometry = driver->media_geometry(media->second);
        if (!geometry)
            return nullptr;
        // A queue that reports no resolution gives 0 for both, and these zeros are passed on to
        // device_caps.
        const auto [dpi_x, dpi_y] = driver->resolution();
        const bool landscape = landscape_orientation(*options);
        return std::make_unique<CupsDeviceContext>(device_caps(*geometry, dpi_x, dpi_y, landscape));
    }

  private:
    // An empty name would give the default destination; no printer has it.
    static Result<cups::DestPtr> named_dest(const std::string& name) {
        if (name.empty())
            return fail(queue_not_found_text);
        cups::DestPtr dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr));
        if (!dest)
            return fail(cups_error_text());
        return dest;
    }

    std::shared_ptr<SettingsDialog> dialog_;
};

}  // namespace

// With a null dialog prompt_settings answers failed, while the other operations work as usual,
// since none of them uses it.
std::unique_ptr<Spooler> cups_spooler(std::shared_ptr<SettingsDialog> dialog) {
    return std::make_unique<CupsSpooler>(std::move(dialog));
}

}  // namespace platform
