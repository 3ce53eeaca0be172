// Renders every page of a PDF at 300 DPI as a print does (page size in millimetres, longest edge
// 20000) and keeps nothing: the whole-process figure set beside the standard rasterisers.
#include <cstdio>

#include "platform/poppler_document.hpp"
#include "platform/system_allocator.hpp"
#include "windows_print/raster.hpp"

int main(int argc, char** argv) {
    platform::bound_allocator();
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_raster_pages FILE.pdf\n");
        return 2;
    }
    auto document = platform::PdfDocument::open(argv[1]);
    if (!document) {
        std::fprintf(stderr, "%s\n", document.error().c_str());
        return 1;
    }
    for (std::size_t i = 0; i < document->page_count(); ++i) {
        const auto size = document->page_size(i);
        if (!size)
            return 1;
        const auto made = windows_print::pdf_page_pixels(*document, i, size->width * 25.4 / 96,
                                                         size->height * 25.4 / 96, 300,
                                                         windows_print::print_longest_edge);
        if (!made) {
            std::fprintf(stderr, "%s\n", made.error().c_str());
            return 1;
        }
    }
    return 0;
}
