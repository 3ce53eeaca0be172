#pragma once
// What one guest entered at the booth (survey answers, a drawn signature), checked before any
// command stores it in a session record.
#include "json/tree.hpp"
#include "platform/result.hpp"

namespace booth {

// Null (no guest data) passes; otherwise the first failing rule's message.
Status validate_guest_data(const json::Tree& guest_data);

}  // namespace booth
