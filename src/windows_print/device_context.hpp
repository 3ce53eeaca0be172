#pragma once
// A device context for a printer with given settings, and the sheet geometry read from it.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/result.hpp"
#include "platform/spooler.hpp"
#include "windows_print/records/paper.hpp"

namespace windows_print {

// Owns one device context; dropping it deletes the context.
class Dc {
  public:
    explicit Dc(std::unique_ptr<platform::DeviceContext> context) : context_(std::move(context)) {}

    const platform::DeviceContext& context() const { return *context_; }

  private:
    std::unique_ptr<platform::DeviceContext> context_;
};

Result<Dc> dc(platform::Spooler& spooler, const std::string& printer_name,
              std::span<const std::uint8_t> devmode);

Result<Paper> paper(const Dc& context);

}  // namespace windows_print
