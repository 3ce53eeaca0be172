#pragma once
// The connection to the display that the window and the system dialogs need.
#include "platform/result.hpp"

namespace platform {

// Opens the display named by the environment once, on the thread that will run the window.
Status open_display();

}  // namespace platform
