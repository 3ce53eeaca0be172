#pragma once
// The platform services one engine operation works through: the spooler for printers, driver
// settings and device contexts, and the print documents on those contexts. The application makes
// them once; tests hand in doubles.
#include "platform/document_sink.hpp"
#include "platform/spooler.hpp"

namespace windows_print {

struct EngineServices {
    platform::Spooler& spooler;
    platform::DocumentSinks& documents;
};

}  // namespace windows_print
