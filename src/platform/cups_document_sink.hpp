#pragma once
// Print documents of this machine's print system.
#include <memory>

#include "platform/document_sink.hpp"

namespace platform {

// Documents for the queues of the print system libcups reaches (CUPS_SERVER, else the local
// scheduler): one job per document, named after it, with the options the settings hold and never
// scaled; a landscape page is turned onto the upright sheet here, as the device context reports
// it. ICM off asks the print system not to correct colour again (cm-calibration=true).
std::unique_ptr<DocumentSinks> cups_document_sinks();

}  // namespace platform
