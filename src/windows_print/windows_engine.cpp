/*
 * Adapts the engine's free functions to the interface that callers hold, adding no checks or state
 * of its own. The adapter shares ownership of the spooler and the document sinks, so both live at
 * least as long as the engine does.
 */
#include "windows_print/windows_engine.hpp"

#include <utility>

#include "windows_print/engine.hpp"
#include "windows_print/printers.hpp"

namespace windows_print {
namespace {

class WindowsEngine final : public native::Engine {
  public:
    // Both pointers must be non-null: the methods dereference them without testing.
    WindowsEngine(std::shared_ptr<platform::Spooler> spooler,
                  std::shared_ptr<platform::DocumentSinks> documents)
        : spooler_(std::move(spooler)), documents_(std::move(documents)) {}

    Result<json::Tree> run(const std::filesystem::path& program, const std::string& operation,
                           json::Tree payload) override {
        const windows_print::EngineServices services{*spooler_, *documents_};
        // The namespace has to be spelled out here and in the methods below; a bare name would
        // find the member function itself, which hides the free one.
        return windows_print::run(services, program.string(), operation, std::move(payload));
    }

    Result<std::vector<native::Printer>> printers() override {
        return windows_print::printers(*spooler_);
    }

    Result<std::string> printer_identity(const std::string& name) override {
        return windows_print::printer_identity(*spooler_, name);
    }

  private:
    std::shared_ptr<platform::Spooler> spooler_;
    std::shared_ptr<platform::DocumentSinks> documents_;
};

}  // namespace

std::shared_ptr<native::Engine> windows_engine(std::shared_ptr<platform::Spooler> spooler,
                                               std::shared_ptr<platform::DocumentSinks> documents) {
    return std::make_shared<WindowsEngine>(std::move(spooler), std::move(documents));
}

}  // namespace windows_print
