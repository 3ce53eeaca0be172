/*
 * Builds the error for a PDF value of the wrong type, naming the type found through type_name.
 */
#include "windows_source_sizing/pdf_type_error.hpp"

#include <string>

namespace windows_print::source_sizing {

std::string_view type_name(platform::PdfType type) {
    using platform::PdfType;
    switch (type) {
        case PdfType::null:
            return "Null";
        case PdfType::boolean:
            return "Boolean";
        case PdfType::integer:
            return "Integer";
        case PdfType::real:
            return "Real";
        case PdfType::name:
            return "Name";
        case PdfType::string:
            return "String";
        case PdfType::array:
            return "Array";
        case PdfType::dictionary:
            return "Dictionary";
        case PdfType::stream:
            return "Stream";
    }
    // Reached only by a value outside the cases above; the switch has no default, so compilers can
    // warn about an unhandled enumerator.
    return "Null";
}

// The plain Error converts to the caller's own result type, so functions returning different
// Results can return it directly.
Error wrong_type(std::string_view expected, const platform::PdfObject& found) {
    return fail("object has wrong type; expected type " + std::string(expected) +
                " but found type " + std::string(type_name(found.type())));
}

}  // namespace windows_print::source_sizing
