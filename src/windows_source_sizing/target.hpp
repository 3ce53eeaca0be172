#pragma once
// The target sheet of a sizing mode: an explicit width, the whole paper of a saved printer preset,
// or the symmetric printable area of that paper.
#include <optional>
#include <string_view>

#include "native/records/helper_request.hpp"
#include "platform/result.hpp"
#include "platform/spooler.hpp"
#include "windows_source_sizing/sheet_geometry.hpp"

namespace windows_print::source_sizing {

// `mode` is "width", "paper" or "printable", compared exactly. "width" needs `width_mm` and ignores
// the preset; the other two need the preset's request and read its printer's paper.
Result<Target> target(platform::Spooler& spooler, std::string_view mode,
                      std::optional<double> width_mm,
                      const std::optional<native::HelperRequest>& preset);

}  // namespace windows_print::source_sizing
