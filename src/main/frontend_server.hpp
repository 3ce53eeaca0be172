#pragma once
// The test host's browser front door: the built front end by the window's own path rules, and
// POST /ipc carrying one request of the test host's protocol ({"cmd": ..., "args": {...}}) answered
// by its answer ({"ok": ...} or {"error": "..."}). Listens on 127.0.0.1 only and is never
// installed.
//
// A browser test gives the page its bridge itself, for example:
//   window.__corvanta = { invoke: (cmd, args = {}) => fetch('/ipc', { method: 'POST',
//       headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ cmd, args }) })
//     .then((r) => r.json()).then((a) => ('ok' in a ? a.ok : Promise.reject(a.error))) };
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "main/embedded_assets.hpp"
#include "platform/result.hpp"

namespace app {

// Answers one request line with its answer line, once, on any thread.
using RequestAnswerer =
    std::function<void(std::string request, std::function<void(std::string answer)> done)>;

class FrontendServer {
  public:
    // Listens on 127.0.0.1:`port` (0 picks a free port) and serves on threads of its own.
    static Result<std::unique_ptr<FrontendServer>> start(std::uint16_t port, AssetTable assets,
                                                         RequestAnswerer answer);
    virtual ~FrontendServer() = default;  // stops serving and waits for the connections to end
    virtual std::uint16_t port() const = 0;
};

// The test host's --serve PORT: starts serving and reports "serving http://127.0.0.1:PORT/" on
// standard error once it listens; it serves until the answered server is destroyed.
Result<std::unique_ptr<FrontendServer>> serve_frontend(std::uint16_t port, AssetTable assets,
                                                       RequestAnswerer answer);

}  // namespace app
