#pragma once
// The print engine as the bridge reaches it. Every call blocks for as long as the printer, its
// driver or the spooler take, so the bridge runs each one on the blocking pool; tests put a double
// in its place.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "json/tree.hpp"
#include "native/printer.hpp"
#include "platform/cups_document_sink.hpp"
#include "platform/cups_spooler.hpp"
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

// The print engine of this process over these platform services: the spooler for printers,
// driver settings and device contexts, and the print documents on those contexts (by default
// those of the print system the spooler reaches).
std::shared_ptr<Engine> windows_engine(
    std::shared_ptr<platform::Spooler> spooler,
    std::shared_ptr<platform::DocumentSinks> documents = platform::cups_document_sinks());

}  // namespace native
