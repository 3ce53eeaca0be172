#pragma once
// The page's way to the back end: `window.__corvanta.invoke(name, args)` in the top frame of the
// app's origin, relayed by a script in a world of its own to a message handler that answers once.
#include <webkit2/webkit2.h>

#include <string>

#include "platform/webkit_window.hpp"

namespace platform::webkit_bridge {

// Lives as long as the web view.
struct Bridge {
    WebKitWebView* view = nullptr;
    std::string origin;  // "scheme://host"
    InvokeHandler invoke;
};

// Adds the bridge scripts and the command handler to the view's own content manager.
void install(WebKitUserContentManager* manager, Bridge& bridge);

}  // namespace platform::webkit_bridge
