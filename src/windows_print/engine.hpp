#pragma once
// The print engine's one entry: an operation by name with its JSON payload, answered by a JSON
// object or one failure text. Every operation on a printer prepares in one fixed order (printer
// identity, printer, ticket, device context, sheet, artwork, colour gate) before its own work.
#include <string>
#include <string_view>

#include "json/tree.hpp"
#include "platform/result.hpp"
#include "windows_print/engine_services.hpp"

namespace windows_print {

// "inspect-profile", "profile-paths", "settings", "inspect", "preview", "thumbnail", "print", and
// "sheet-thumbnail": a preview of a sheet that belongs to no printer, on a sheet of its own first
// page's size without margins. `program_path` is the running program's; nothing reads it.
Result<json::Tree> run(const EngineServices& services, const std::string& program_path,
                       std::string_view operation, json::Tree payload);

}  // namespace windows_print
