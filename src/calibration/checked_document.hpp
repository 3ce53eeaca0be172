#pragma once
#include "native/records/document_info.hpp"
#include "platform/result.hpp"

namespace calibration {

// A calibration template is one page that fits the saved paper.
Status checked_document(const native::DocumentInfo& document);

}  // namespace calibration
