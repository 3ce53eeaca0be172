/*
 * Admits a PDF for sizing only after its file size, encryption and page count have been checked,
 * and hands back the loaded document with its pages so that a caller need not load it again.
 */
#include "windows_source_sizing/checked_pdf.hpp"

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "platform/system_error.hpp"

namespace windows_print::source_sizing {
namespace {

// 536,870,912 bytes; a file of exactly this size still passes.
constexpr std::uint64_t largest_pdf_bytes = std::uint64_t{512} << 20;
constexpr std::size_t largest_page_count = 500;

// The length test comes first because the three index reads rely on it. Only A to Z are folded, so
// the result does not depend on the locale.
bool is_ascii_pdf(std::string_view extension) {
    if (extension.size() != 3)
        return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(extension[0]) == 'p' && lower(extension[1]) == 'd' && lower(extension[2]) == 'f';
}

}  // namespace

Result<CheckedPdf> checked_pdf(const std::filesystem::path& path) {
    struct stat metadata {};
    if (::stat(path.c_str(), &metadata) != 0)
        return fail(platform::last_system_error_text());
    // Tested before loading, so an oversized file is never parsed.
    if (static_cast<std::uint64_t>(metadata.st_size) > largest_pdf_bytes) {
        return fail("PDF exceeds the safe 512 MB limit.");
    }
    auto loaded = platform::PdfObjectModel::load(path);
    if (!loaded)
        return fail("Could not read this PDF: " + loaded.error());
    platform::PdfObjectModel document = std::move(loaded).take();
    if (document.encrypted()) {
        return fail("This PDF is encrypted. Export an unencrypted PDF before choosing its size.");
    }
    auto pages = document.pages();
    if (!pages)
        return fail("Could not read this PDF: " + pages.error());
    if (pages->empty() || pages->size() > largest_page_count) {
        return fail("Choose a PDF with 1–500 pages.");
    }
    return CheckedPdf{std::move(document), std::move(pages).take()};
}

bool is_pdf(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    // The extension includes its dot, which substr(1) drops; the test for empty keeps that call
    // within range. A name ending in a bare dot leaves an empty text and is no PDF.
    return !extension.empty() && is_ascii_pdf(std::string_view(extension).substr(1));
}

}  // namespace windows_print::source_sizing
