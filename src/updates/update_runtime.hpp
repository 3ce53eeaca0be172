#pragma once
// The update runtime as start-up creates it, last. No update can be checked for or downloaded in
// this build yet, so there is no background task and nothing to install on exit.
#include <memory>
#include <string_view>

#include "platform/result.hpp"

namespace updates {

class Runtime {};

inline Result<std::shared_ptr<Runtime>> initialize(std::string_view /*app_identifier*/) {
    return std::make_shared<Runtime>();
}

inline void on_exit(Runtime& /*runtime*/) {}

}  // namespace updates
