#pragma once
// The Assistant's runtime as start-up creates it: empty, no receiver running, so no preset is held
// by it.
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/result.hpp"

namespace assistant {

class AssistantRuntime {
  public:
    Status ensure_preset_editable(std::string_view /*preset_id*/) const { return {}; }
};

// What the receiver does; {"running": false} while it is stopped, which it always is here.
inline nlohmann::json assistant_status(const AssistantRuntime& /*runtime*/) {
    return nlohmann::json{{"running", false}};
}

}  // namespace assistant
