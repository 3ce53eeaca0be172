#pragma once
#include <string>

#include "state/preset.hpp"

namespace assistant {

// Lowercase hexadecimal SHA-256 of the stored preset's canonical compact form; tells whether a
// preset changed between preparing a job and printing it.
std::string preset_signature(const state::StoredPreset& preset);

}  // namespace assistant
