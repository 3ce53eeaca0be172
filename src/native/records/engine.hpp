#pragma once
// The print engine as the bridge reaches it. Every call blocks for as long as the printer, its
// driver or the spooler take, so the bridge runs each one on the blocking pool; tests put a double
// in its place.
#include <filesystem>
#include <string>
#include <vector>

#include "json/tree.hpp"
#include "native/records/printer.hpp"
#include "platform/result.hpp"

namespace native {

class Engine {
  public:
    virtual ~Engine() = default;

    // One named engine operation with its JSON payload: the reply object or the engine's text.
    virtual Result<json::Tree> run(const std::filesystem::path& program,
                                   const std::string& operation, json::Tree payload) = 0;
    virtual Result<std::vector<Printer>> printers() = 0;
    virtual Result<std::string> printer_identity(const std::string& name) = 0;
};

}  // namespace native
