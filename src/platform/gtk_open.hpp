#pragma once
// The desktop's default-application launcher (GIO) behind DocumentOpener.
#include <memory>

#include "platform/system_open.hpp"

namespace platform {

std::shared_ptr<DocumentOpener> desktop_document_opener();

}  // namespace platform
