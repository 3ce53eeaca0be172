#include "artwork/sizing_engine.hpp"

#include <utility>

#include "native/engine.hpp"
#include "platform/cups_document_sink.hpp"

namespace artwork {

SizingEngine sizing_engine(std::shared_ptr<platform::AsyncRuntime> runtime) {
    std::shared_ptr<platform::Spooler> spooler = platform::cups_spooler(nullptr);
    native::Bridge bridge{std::move(runtime),
                          native::windows_engine(spooler, platform::cups_document_sinks())};
    return SizingEngine{std::move(bridge), std::move(spooler)};
}

}  // namespace artwork
