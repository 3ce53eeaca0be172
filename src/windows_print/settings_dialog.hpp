#pragma once
// The printer's own settings dialog: shown for the request's printer, and when the user confirms,
// the new ticket is written last, after every check passed.
#include "json/tree.hpp"
#include "native/records/helper_request.hpp"
#include "platform/result.hpp"
#include "platform/spooler.hpp"

namespace windows_print {

// {"ok": true, "summary": PrintSummary} after a confirmed dialog, {"ok": true, "cancelled": true}
// after a cancelled one (nothing written), or the failure text (the old ticket left as it was).
Result<json::Tree> settings(platform::Spooler& spooler, const native::HelperRequest& request);

}  // namespace windows_print
