#include "main/window_operations.hpp"

#include <array>
#include <string>
#include <string_view>

#include "json/tree.hpp"

namespace app {
namespace {

using Operation = void (*)(const json::Tree& args, platform::WindowControl& window,
                           const platform::InvokeReply& reply);

void set_fullscreen(const json::Tree& args, platform::WindowControl& window,
                    const platform::InvokeReply& reply) {
    const auto found = args.find("fullscreen");
    if (found == args.end() || !found->is_boolean()) {
        reply(false, "window:set-fullscreen needs \"fullscreen\", true or false.");
        return;
    }
    window.set_fullscreen(found->get<bool>());
    reply(true, "null");
}

void is_fullscreen(const json::Tree&, platform::WindowControl& window,
                   const platform::InvokeReply& reply) {
    reply(true, window.is_fullscreen() ? "true" : "false");
}

void title(const json::Tree&, platform::WindowControl& window, const platform::InvokeReply& reply) {
    reply(true, json::dump_compact(json::Tree(window.title())));
}

struct Provided {
    std::string_view name;
    Operation run;
};

// What this window does of the granted operations; the page of this build calls no other.
constexpr std::array provided{
    Provided{"window:set-fullscreen", set_fullscreen},
    Provided{"window:is-fullscreen", is_fullscreen},
    Provided{"window:title", title},
};

}  // namespace

void answer_window_operation(const AccessList& access, const platform::WindowOperationCall& call,
                             platform::WindowControl& window, const platform::InvokeReply& reply) {
    if (!access.granted(call.operation, call.window_label, call.origin)) {
        reply(false, call.operation + " is not allowed for this page.");
        return;
    }
    auto args = json::parse_tree(call.args_json);
    if (!args || !args->is_object()) {
        reply(false, "The arguments of " + call.operation + " are not a JSON object.");
        return;
    }
    for (const Provided& operation : provided) {
        if (operation.name == call.operation) {
            operation.run(*args, window, reply);
            return;
        }
    }
    reply(false, call.operation + " is not available in this window.");
}

}  // namespace app
