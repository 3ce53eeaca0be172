#pragma once
// The exit-time update step. Installing is not built yet, so an exit installs nothing.
#include "updates/update_runtime.hpp"

namespace updates {

inline void on_exit(Runtime& /*runtime*/) {}

}  // namespace updates
