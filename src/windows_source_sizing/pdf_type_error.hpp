#pragma once
// The one text for a PDF value of an unexpected type.
#include <string_view>

#include "platform/qpdf_object_model.hpp"
#include "platform/result.hpp"

namespace windows_print::source_sizing {

// "Null", "Boolean", "Integer", "Real", "Name", "String", "Array", "Dictionary" or "Stream".
std::string_view type_name(platform::PdfType type);

// "object has wrong type; expected type <expected> but found type <type of found>", the found value
// read through any reference.
Error wrong_type(std::string_view expected, const platform::PdfObject& found);

}  // namespace windows_print::source_sizing
