#pragma once
// The local-file protocol of the web view: scheme://host/<percent-encoded absolute path> answers a
// file of the disk, but only one that the scope allows; anything else is refused unread.
#include <webkit2/webkit2.h>

#include <string>

#include "platform/webkit_window.hpp"

namespace platform::webkit_file_scheme {

// Lives as long as the web context.
struct FileScheme {
    std::string scheme;
    std::string host;
    std::string page_origin;  // the only origin allowed to read the answers from a script
    FileScope in_scope;
};

void install(WebKitWebContext* context, const FileScheme& scheme);

}  // namespace platform::webkit_file_scheme
