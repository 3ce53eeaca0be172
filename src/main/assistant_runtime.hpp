#pragma once
// The Assistant's runtime as start-up creates it: empty, no receiver running, so no preset is held
// by it.
#include <string_view>

#include "platform/result.hpp"

namespace assistant {

class AssistantRuntime {
  public:
    Status ensure_preset_editable(std::string_view /*preset_id*/) const { return {}; }
};

}  // namespace assistant
