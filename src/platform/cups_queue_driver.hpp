#pragma once
// What the "driver" of one queue knows: its capabilities and defaults from the destination's
// information (cupsCopyDestInfo), turned into DEVMODE-shaped settings and device capabilities.
#include <cups/cups.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/cups_device_caps.hpp"
#include "platform/cups_devmode.hpp"
#include "platform/cups_handles.hpp"
#include "platform/result.hpp"
#include "platform/settings_dialog.hpp"

namespace platform::cups {

class QueueDriver {
  public:
    // Connects to the queue's scheduler and reads its information.
    static Result<QueueDriver> connect(const cups_dest_t& dest);

    std::vector<MediaChoice> media() const;
    // The queue's default options: media, print-color-mode, print-quality, sides,
    // orientation-requested and copies, each where the queue has one.
    Result<CupsOptions> default_options() const;
    // Settings for these options, with this queue's driver version.
    DriverSettings settings(CupsOptions options) const;
    // Size and margins of a media the queue offers.
    std::optional<MediaGeometry> media_geometry(const std::string& name) const;
    // printer-resolution-default in dots per inch; {0, 0} when the queue reports none.
    std::pair<int, int> resolution() const;

  private:
    QueueDriver(DestPtr dest, HttpPtr http, DestInfoPtr info)
        : dest_(std::move(dest)), http_(std::move(http)), info_(std::move(info)) {}

    ipp_attribute_t* find_default(const char* option) const;
    ipp_attribute_t* find_supported(const char* option) const;
    std::optional<std::string> default_media() const;
    std::uint16_t driver_version() const;

    DestPtr dest_;
    HttpPtr http_;
    DestInfoPtr info_;
};

}  // namespace platform::cups
