/*
 * Builds each PDF as a list of object bodies, adding a page object and its content stream for
 * every Page, then has testing_support::pdf_file turn the list into a file. An object's number is
 * its place in that list counted from 1, so the order of the pushes decides every reference.
 */
#pragma once
// PDFs whose pages are each filled with one colour, so that where a page landed can be found in a
// rendering by its colour alone.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/pdf_file.hpp"

namespace solid_pdf {

struct Page {
    double width_mm = 0;
    double height_mm = 0;
    int r = 0, g = 0, b = 0;
};

// 72 points to the inch, so 100 mm gives 283.4646. snprintf takes the decimal sign from the
// numeric locale, so call this while that is a point.
inline std::string points(double mm) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", mm * 72 / 25.4);
    return text;
}

inline void write(const std::filesystem::path& out, const std::vector<Page>& pages) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (const Page& page : pages) {
        // The catalog and page tree are objects 1 and 2, so the first page is 3 and its content 4.
        const std::size_t number = objects.size() + 1;
        char colour[64];
        std::snprintf(colour, sizeof colour, "%.4f %.4f %.4f rg", page.r / 255.0, page.g / 255.0,
                      page.b / 255.0);
        const std::string width = points(page.width_mm);
        const std::string height = points(page.height_mm);
        const std::string content = std::string(colour) + " 0 0 " + width + " " + height + " re f";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + width + " " + height +
                          "] /Resources << >> /Contents " + std::to_string(number + 1) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                          content + "\nendstream");
        kids += std::to_string(number) + " 0 R ";
    }
    // Filled in last, once the kids are known.
    objects[1] =
        "<< /Type /Pages /Count " + std::to_string(pages.size()) + " /Kids [" + kids + "] >>";
    std::ofstream(out, std::ios::binary) << testing_support::pdf_file(objects);
}

}  // namespace solid_pdf
