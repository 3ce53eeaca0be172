#pragma once
// The platform services one engine operation works through: the spooler for printers, driver
// settings and device contexts, and the print documents on those contexts. The application makes
// them once; tests hand in doubles.
#include "platform/cups_document_sink.hpp"
#include "platform/cups_spooler.hpp"

namespace windows_print {

struct EngineServices {
    platform::Spooler& spooler;
    platform::DocumentSinks& documents;
};

}  // namespace windows_print
