#pragma once
// The window operations the page may call, checked against the access list: switching the window
// to full screen and back, and reading its full-screen state and its title. Every operation the
// access list does not grant is refused with no effect.
#include "main/app_config.hpp"
#include "platform/webkit_window.hpp"

namespace app {

void answer_window_operation(const AccessList& access, const platform::WindowOperationCall& call,
                             platform::WindowControl& window, const platform::InvokeReply& reply);

}  // namespace app
