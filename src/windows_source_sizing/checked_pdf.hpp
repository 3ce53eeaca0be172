#pragma once
// Loading a source PDF for sizing: bounded, unencrypted, 1–500 pages.
#include <filesystem>
#include <vector>

#include "platform/qpdf_object_model.hpp"
#include "platform/result.hpp"

namespace windows_print::source_sizing {

struct CheckedPdf {
    platform::PdfObjectModel document;
    std::vector<platform::PdfObject> pages;  // in page order
};

Result<CheckedPdf> checked_pdf(const std::filesystem::path& path);

// The extension is "pdf" in any ASCII case; a name without an extension is not a PDF.
bool is_pdf(const std::filesystem::path& path);

}  // namespace windows_print::source_sizing
