#pragma once
// The guest-experience part of an event's settings: camera and effect values, capture modes, the
// welcome screen, the operator PIN's form, the sharing time-out, the agreement and the survey.
#include "json/tree.hpp"
#include "platform/result.hpp"

namespace booth {

// Success or the first failing rule's message; null settings pass (nothing is switched on).
Status validate_experience(const json::Tree& settings);

}  // namespace booth
