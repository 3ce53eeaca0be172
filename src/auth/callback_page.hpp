#pragma once
// The two answers of the loopback listener: the page that hands sign-in back to the app, and the
// page for everything else.
#include <string>
#include <string_view>

namespace auth {

// The whole HTTP response, 200 or 400, with a script nonce of its own in the policy and the page.
std::string callback_response(bool accepted, std::string_view nonce);

}  // namespace auth
