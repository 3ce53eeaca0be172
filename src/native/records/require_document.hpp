#pragma once
// Takes the measurements out of an engine reply and refuses what no later step could compute with.
#include "native/records/document_info.hpp"
#include "native/records/helper_response.hpp"
#include "platform/result.hpp"

namespace native {

// Looks at `document` alone; `ok` and `error` are the caller's business.
Result<DocumentInfo> require_document(HelperResponse response);

}  // namespace native
