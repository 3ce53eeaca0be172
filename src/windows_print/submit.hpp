#pragma once
// Page submission: every page of every copy sent to the printer as one print document, each page
// one bitmap stretched to its physical size and position.
#include <cstdint>
#include <string_view>
#include <vector>

#include "json/tree.hpp"
#include "native/records/document_info.hpp"
#include "native/records/helper_request.hpp"
#include "platform/result.hpp"
#include "windows_print/artwork.hpp"
#include "windows_print/engine_services.hpp"
#include "windows_print/records/paper.hpp"

namespace windows_print {

inline constexpr std::string_view print_document_name = "CORVANTA Print";

// Follows every failure once the document has started: the job may exist in part.
inline constexpr std::string_view submission_incomplete =
    " Submission may be incomplete. Check the Windows print queue before retrying; do not "
    "automatically resubmit.";

// {"ok": true, "submitted": true, "document": …, "spoolJobId": …}, or the failure text. `devmode`
// holds the ticket's settings.
Result<json::Tree> submit(const EngineServices& services, const Artwork& artwork,
                          const native::DocumentInfo& document, const Paper& paper,
                          const native::HelperRequest& request, std::vector<std::uint8_t> devmode);

}  // namespace windows_print
