#pragma once
// The files of the "preview" and "thumbnail" operations, written whole at the end so that a failed
// operation leaves whatever was at the output path before.
#include "json/tree.hpp"
#include "native/records/document_info.hpp"
#include "native/records/helper_request.hpp"
#include "platform/result.hpp"
#include "windows_print/artwork.hpp"
#include "windows_print/records/paper.hpp"

namespace windows_print {

// The preview PDF of every page: {"ok": true, "document": …, "outputPath": …}.
Result<json::Tree> write_preview(const Artwork& artwork, const native::DocumentInfo& document,
                                 const Paper& paper, const native::HelperRequest& request);

// The PNG sheet preview of the first page, with the same answer.
Result<json::Tree> write_thumbnail(const Artwork& artwork, const native::DocumentInfo& document,
                                   const Paper& paper, const native::HelperRequest& request);

}  // namespace windows_print
