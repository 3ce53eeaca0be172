#pragma once
// The connection to the display that the window and the system dialogs need.
#include <string>

#include "platform/result.hpp"

namespace platform {

// Opens the display named by the environment once, on the thread that will run the window.
Status open_display();

// Shows an error message with a Close button and returns once the user has closed it: for a
// failure that ends the application before its window opens, which a desktop user would never
// see on standard error. Needs the display opened.
void show_error_message(const std::string& title, const std::string& text);

}  // namespace platform
