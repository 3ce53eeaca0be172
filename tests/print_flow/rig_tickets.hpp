#pragma once
// Saved driver settings of a test printer, made by the engine's own ticket code from the queue's
// default settings, as the settings dialog would save them when confirmed unchanged.
#include <filesystem>
#include <stdexcept>
#include <string>

#include "json/record.hpp"
#include "platform/cups_spooler.hpp"
#include "support/temp_folder.hpp"
#include "windows_print/printers.hpp"
#include "windows_print/tickets.hpp"

namespace rig_tickets {

inline void save_default_ticket(platform::Spooler& spooler, const std::string& queue,
                                const std::filesystem::path& path) {
    auto handle = windows_print::open(spooler, queue);
    if (!handle)
        throw std::runtime_error(handle.error());
    auto defaults = windows_print::default_mode(*handle);
    if (!defaults)
        throw std::runtime_error(defaults.error());
    auto driver = windows_print::driver(*handle);
    if (!driver)
        throw std::runtime_error(driver.error());
    testing_support::write_file(
        path, json::to_compact(windows_print::make_ticket(queue, *driver, *defaults)));
}

}  // namespace rig_tickets
