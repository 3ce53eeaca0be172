/*
 * Installs two injected scripts and one message handler that carry a call from the page to the
 * back end and its answer back. A call made in the page world becomes a window message with a
 * numeric id; the relay script picks it up in its own world and posts it to the native handler,
 * which checks the page address and the request's shape before passing it to `Bridge::invoke`. The
 * answer returns through a shared `PendingReply`, which may be completed from another thread but
 * touches WebKit only from the default main context. The relay then posts it back with the same
 * id, which settles the matching promise. The `Bridge` must be filled in before installation and
 * outlive the content manager's handlers.
 */
#include "platform/webkit_bridge.hpp"

#include <atomic>
#include <memory>
#include <utility>

#include "platform/gtk_handles.hpp"

namespace platform::webkit_bridge {
namespace {

// The script message handler lives only in this world. Sub-frames get neither script, and the page
// world cannot post to the handler itself, so only the top frame of the app's origin reaches it.
constexpr const char* bridge_world = "corvanta-bridge";
// The relay script spells this name out as `messageHandlers.corvanta`, so the two must change
// together.
constexpr const char* handler_name = "corvanta";

// Runs in the bridge world: relays requests that the top window posted to itself.
constexpr const char* relay_script = R"JS((() => {
  const origin = __ORIGIN__;
  const handler = window.webkit.messageHandlers.corvanta;
  const answer = (id, fields) =>
    window.postMessage(Object.assign({ channel: 'corvanta-ipc', kind: 'answer', id }, fields), origin);
  window.addEventListener('message', (event) => {
    const data = event.data;
    if (event.source !== window || event.origin !== origin) return;
    if (!data || data.channel !== 'corvanta-ipc' || data.kind !== 'request') return;
    if (typeof data.id !== 'number' || typeof data.cmd !== 'string' || typeof data.args !== 'string') return;
    handler.postMessage({ cmd: data.cmd, args: data.args }).then(
      (value) => answer(data.id, { ok: true, value }),
      (error) => answer(data.id, { ok: false, error: error instanceof Error ? error.message : String(error) }));
  });
})();)JS";

// Runs in the page world: the page's `invoke`, answered with the value or rejected with the text.
constexpr const char* invoke_script = R"JS((() => {
  const origin = __ORIGIN__;
  const pending = new Map();
  let nextId = 1;
  window.addEventListener('message', (event) => {
    const data = event.data;
    if (event.source !== window || event.origin !== origin) return;
    if (!data || data.channel !== 'corvanta-ipc' || data.kind !== 'answer') return;
    const call = pending.get(data.id);
    if (!call) return;
    pending.delete(data.id);
    if (data.ok) call.resolve(data.value);
    else call.reject(data.error);
  });
  const invoke = (cmd, args = {}) => new Promise((resolve, reject) => {
    let text;
    try {
      text = JSON.stringify(args);
    } catch (error) {
      reject(String(error));
      return;
    }
    const id = nextId++;
    pending.set(id, { resolve, reject });
    window.postMessage({ channel: 'corvanta-ipc', kind: 'request', id, cmd: String(cmd), args: String(text) }, origin);
  });
  Object.defineProperty(window, '__corvanta', { value: Object.freeze({ invoke }) });
})();)JS";

std::string with_origin(std::string script, const std::string& origin) {
    const std::string marker = "__ORIGIN__";
    std::string quoted = "'" + origin + "'";
    script.replace(script.find(marker), marker.size(), quoted);
    return script;
}

// Holds the reply until the back end answers, on whatever thread; answers on the GUI thread.
class PendingReply {
  public:
    // Takes its own reference to the reply and to the context, because both are used after the
    // signal handler has returned. `deliver` gives both references back.
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)),
          context_(JSC_CONTEXT(g_object_ref(context))) {}
    // A copy would share the two references but have its own `sent_` flag, so the reply could be
    // answered and released twice.
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    // A handler that drops its reply without answering would leave the page's promise to settle
    // with `undefined`; answer it with a failure instead.
    ~PendingReply() { send(false, "The command ended without an answer."); }

    // The first caller wins: the atomic exchange makes later calls, including the one from the
    // destructor, do nothing. The references travel on in the `Answer`, so `deliver` can run after
    // this object is gone.
    void send(bool ok, std::string text) {
        if (sent_.exchange(true))
            return;
        auto* answer = new Answer{reply_, context_, ok, std::move(text)};
        // Runs `deliver` at once when the calling thread can own the default main context,
        // otherwise queues it there for the GUI thread.
        g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, deliver, answer, nullptr);
    }

  private:
    // Carries everything `deliver` needs, with no pointer back to the `PendingReply`, which may
    // already be destroyed by then.
    struct Answer {
        WebKitScriptMessageReply* reply;
        JSCContext* context;
        bool ok;
        std::string text;
    };

    // Takes ownership of the `Answer` and settles the reply. A successful text must be JSON, since
    // it is parsed into a script value: `{"a":1}` reaches the page as an object, while a failure
    // text is passed on as it stands.
    static gboolean deliver(gpointer data) {
        std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
        if (answer->ok) {
            gtk::Object<JSCValue> value(
                jsc_value_new_from_json(answer->context, answer->text.c_str()));
            // A parse failure is left as an exception on the page's context; clearing it keeps it
            // from showing up in later work on the same context.
            if (jsc_context_get_exception(answer->context) != nullptr || !value) {
                jsc_context_clear_exception(answer->context);
                webkit_script_message_reply_return_error_message(
                    answer->reply, "The command answered with malformed JSON.");
            } else {
                webkit_script_message_reply_return_value(answer->reply, value.get());
            }
        } else {
            webkit_script_message_reply_return_error_message(answer->reply, answer->text.c_str());
        }
        // These match the references taken in the constructor. Since `sent_` lets a single
        // `Answer` through, they are released once.
        webkit_script_message_reply_unref(answer->reply);
        g_object_unref(answer->context);
        return G_SOURCE_REMOVE;
    }

    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
    // Atomic because the back end may answer on one thread while the last owner is released on
    // another.
    std::atomic<bool> sent_{false};
};

bool from_app_page(const Bridge& bridge) {
    const char* uri = webkit_web_view_get_uri(bridge.view);
    return uri != nullptr && std::string_view(uri).starts_with(bridge.origin + "/");
}

// The string property `name` of a request object, or nothing.
bool string_property(JSCValue* message, const char* name, std::string& out) {
    // Leaves `out` untouched unless the property is a string; numbers and objects are not
    // converted.
    gtk::Object<JSCValue> property(jsc_value_object_get_property(message, name));
    if (!property || !jsc_value_is_string(property.get()))
        return false;
    gtk::Text text(jsc_value_to_string(property.get()));
    out = text ? text.get() : "";
    return true;
}

// Returns TRUE on each path, telling WebKit that the reply is taken care of, even when the answer
// comes later.
gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
    auto& bridge = *static_cast<Bridge*>(data);
    // Shared so that the reply callback can be copied. When the last copy goes without having
    // answered, the destructor sends the failure.
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
    // The relay only runs in the app's top frame; the main frame's address guards against a page
    // of another origin all the same.
    if (!from_app_page(bridge)) {
        pending->send(false, "Commands are accepted only from the CORVANTA Print page.");
        return TRUE;
    }
    std::string name;
    std::string args;
    // The object test comes first because the property lookups need an object. `args` is itself a
    // string of JSON, which is handed on unparsed.
    if (!jsc_value_is_object(message) || !string_property(message, "cmd", name) ||
        !string_property(message, "args", args)) {
        pending->send(false, "The command request was malformed.");
        return TRUE;
    }
    bridge.invoke(std::move(name), std::move(args),
                  [pending](bool ok, std::string text) { pending->send(ok, std::move(text)); });
    return TRUE;
}

// A null `world` means the page's own world. Both kinds run at document start, before the page's
// scripts, so the listeners and `invoke` are ready when those first run.
void add_script(WebKitUserContentManager* manager, const std::string& source, const char* world,
                const std::string& origin) {
    const std::string pattern = origin + "/*";
    // WebKit reads this list up to the null entry; it limits the script to addresses under the
    // origin.
    const char* allow[] = {pattern.c_str(), nullptr};
    WebKitUserScript* script =
        world == nullptr
            ? webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr)
            : webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               allow, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    // The manager keeps its own reference to the script.
    webkit_user_script_unref(script);
}

}  // namespace

// Connects the signal before registering the handler, so that no message can arrive without a
// receiver. The origin is written into the scripts here, so changing `bridge.origin` later would
// leave them comparing against the old one.
void install(WebKitUserContentManager* manager, Bridge& bridge) {
    g_signal_connect(manager,
                     (std::string("script-message-with-reply-received::") + handler_name).c_str(),
                     G_CALLBACK(on_message), &bridge);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler_name,
                                                                           bridge_world);
    add_script(manager, with_origin(relay_script, bridge.origin), bridge_world, bridge.origin);
    add_script(manager, with_origin(invoke_script, bridge.origin), nullptr, bridge.origin);
}

}  // namespace platform::webkit_bridge
