#pragma once
// Small PDFs written by hand for the tests: numbered objects, the cross-reference table and the
// trailer, with object 1 as the document catalog.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

inline std::string pdf_file(const std::vector<std::string>& objects,
                            std::string_view header = "%PDF-1.7\n") {
    std::string pdf(header);
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace testing_support
