#pragma once
// The event library's rules: events and their settings, the page templates with their photo boxes,
// text box and layers. The library stays a dynamic JSON value; only the keys the rules name are
// read.
#include <cstddef>

#include "json/tree.hpp"
#include "platform/result.hpp"

namespace booth {

// The library's compact JSON may take this many bytes.
inline constexpr std::size_t kMaxLibraryBytes = std::size_t{10} * 1024 * 1024;

// Success or the first failing rule's message.
Status validate_library(const json::Tree& library);

}  // namespace booth
