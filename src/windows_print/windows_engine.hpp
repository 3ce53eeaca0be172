#pragma once
// The print engine of this process as the bridge reaches it.
#include <memory>

#include "native/records/engine.hpp"
#include "platform/document_sink.hpp"
#include "platform/spooler.hpp"

namespace windows_print {

// The print engine over these platform services: the spooler for printers, driver settings and
// device contexts, and the print documents on those contexts.
std::shared_ptr<native::Engine> windows_engine(std::shared_ptr<platform::Spooler> spooler,
                                               std::shared_ptr<platform::DocumentSinks> documents);

}  // namespace windows_print
