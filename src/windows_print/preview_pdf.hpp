#pragma once
// The preview PDF: one sheet-sized page per artwork page, each showing its sheet preview.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "native/records/document_info.hpp"
#include "native/records/helper_request.hpp"
#include "platform/result.hpp"
#include "windows_print/artwork.hpp"
#include "windows_print/raster.hpp"
#include "windows_print/records/paper.hpp"

namespace windows_print {

inline constexpr std::size_t max_preview_pdf_bytes = std::size_t{512} << 20;

// Writes the file object by object; pages added earlier are kept only in compressed form.
class PreviewPdfWriter {
  public:
    explicit PreviewPdfWriter(const Paper& paper);

    // Fails when the compressor does or when the objects pass the size limit.
    Status add_page(const Raster& picture);
    std::vector<std::uint8_t> finish() &&;

  private:
    std::string sheet_width_;
    std::string sheet_height_;
    std::vector<std::string> objects_;  // object n is entry n - 1
    std::vector<std::size_t> page_objects_;
    std::size_t body_bytes_ = 0;
};

Result<std::vector<std::uint8_t>> pdf_preview(const Artwork& artwork,
                                              const native::DocumentInfo& document,
                                              const Paper& paper,
                                              const native::HelperRequest& request);

}  // namespace windows_print
