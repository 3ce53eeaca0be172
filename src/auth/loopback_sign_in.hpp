#pragma once
// The browser side of signing in: opening the authorize address and the commands that serve a
// sign-in in progress.
#include <optional>
#include <string>

#include "auth/runtime.hpp"
#include "platform/result.hpp"

namespace auth {

inline constexpr const char* browser_failed_text =
    "Could not open your browser. Check the default browser and try again.";

// Hands the address to the desktop's https handler; does not wait for the browser.
Status open_browser(const std::string& url);

std::optional<std::string> auth_pending_url(AuthState& state);

Status auth_reopen_browser(AuthState& state);

}  // namespace auth
