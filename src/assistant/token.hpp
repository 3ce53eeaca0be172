#pragma once
#include <string>

#include "platform/result.hpp"

namespace assistant {

// 32 bytes of the system's secure random source as 64 lowercase hexadecimal digits: server ids,
// bearer tokens and run identifiers.
Result<std::string> token();

}  // namespace assistant
