#pragma once
#include <string>
#include <string_view>

namespace platform {

// The device URI without any "user:password@" part, so that a credential never reaches a record, a
// journal or a log. Everything from "//" up to the last "@" before the path's query or fragment
// goes, which also covers backends that put the user information after a workgroup.
std::string without_userinfo(std::string_view uri);

}  // namespace platform
