/*
 * Looks up a page attribute by walking from the page through its Parent links until a dictionary
 * has the key. Damaged trees end in an error instead of an endless walk.
 */
#include "windows_source_sizing/inherited.hpp"

#include <set>

#include "windows_source_sizing/pdf_type_error.hpp"

namespace windows_print::source_sizing {
namespace {

constexpr int most_dictionaries = 128;

}  // namespace

Result<std::optional<platform::PdfObject>> inherited(const platform::PdfObject& page,
                                                     std::string_view key) {
    std::set<platform::PdfObjectId> visited;
    int examined = 0;
    platform::PdfObject node = page;
    for (;;) {
        // Two nodes naming each other as Parent are caught on the third pass, when the first id
        // comes round again.
        if (!visited.insert(node.id()).second)
            return fail("PDF page inheritance is cyclic.");
        ++examined;
        if (node.type() != platform::PdfType::dictionary)
            return wrong_type("Dictionary", node);
        if (const auto value = node.get(key))
            return std::optional(value->copy());
        const auto parent = node.get("Parent");
        if (!parent)
            return std::optional<platform::PdfObject>();
        if (!parent->is_reference())
            return wrong_type("Reference", *parent);
        // Tested after the lookup, so the 128th dictionary can still supply the value or end the
        // chain; only the step to a 129th fails.
        if (examined == most_dictionaries)
            return fail("PDF page inheritance is too deep.");
        node = *parent;
    }
}

}  // namespace windows_print::source_sizing
