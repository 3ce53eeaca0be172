/*
 * Starts, reports and stops the one receiver a runtime can hold. A start checks the request, then
 * under the runtime's mutex checks the presets, binds the port and launches an accept thread and a
 * worker thread. Both threads share an atomic stop flag with the stored record, and stopping sets
 * that flag without waiting for them. An exception during a start poisons the runtime, after which
 * the status, start, stop, edit check and run id calls answer with a failure.
 */
#include "assistant/assistant_runtime.hpp"

#include <algorithm>
#include <charconv>
#include <exception>

#include "assistant/identity.hpp"
#include "assistant/job_worker.hpp"
#include "assistant/receiver.hpp"
#include "assistant/thread_census.hpp"
#include "assistant/token.hpp"
#include "platform/net_listener.hpp"
#include "state/ids.hpp"
#include "state/saved_state.hpp"

namespace assistant {

namespace {

constexpr std::uint16_t lowest_port = 1024;
constexpr std::size_t most_presets = 20;
constexpr const char* loopback = "127.0.0.1";

// Port 1023 is refused and 1024 accepted; the list must hold 1 to 20 ids, each of valid form.
// Whether the presets exist is checked later, against the saved state.
bool arguments_valid(const StartRequest& request) {
    return request.port >= lowest_port && !request.preset_ids.empty() &&
           request.preset_ids.size() <= most_presets &&
           std::all_of(request.preset_ids.begin(), request.preset_ids.end(),
                       [](const std::string& id) { return state::validate_id(id).ok(); });
}

// 65535 needs five characters, so the buffer cannot overflow. to_chars writes no terminator, so
// the string is cut at the returned end.
std::string decimal(std::uint16_t value) {
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

json::Tree pairing_object(const Identity& identity, const std::string& host, std::uint16_t port) {
    return json::Tree{{"fingerprint", fingerprint(identity)},
                      {"name", "CORVANTA Print"},
                      {"serverId", identity.server_id},
                      {"token", identity.token},
                      {"url", "https://" + host + ":" + decimal(port)},
                      {"version", 1}};
}

// Every allowed preset must exist and have its settings ready; the first that does not refuses the
// start. The looked-up pointers are used only while the loaded state is in scope.
Status check_presets(const std::filesystem::path& data_dir, const StartRequest& request) {
    state::SavedState saved = TRY(state::load_state(data_dir));
    for (const std::string& id : request.preset_ids) {
        const state::StoredPreset* stored = TRY(saved.preset(id));
        if (!stored->preset.settings_ready)
            return fail("Configure every allowed printer preset first");
    }
    return {};
}

// Steps 4 to 12 of a start: the first failure is the answer, and a bound listener closes with it.
Result<Running> start_receiver(const AppHandle& app, const StartRequest& request) {
    TRY(check_presets(app.data_dir, request));
    // The namespace is spelled out because the new variable hides the function of the same name.
    Identity identity = TRY(assistant::identity(app.data_dir));
    auto tls = TRY(tls_config(identity));
    const std::string host = request.allow_lan ? platform::local_ipv4_address() : loopback;
    json::Tree pairing = pairing_object(identity, host, request.port);
    // The port is bound before either thread exists, so a port already in use ends the start with
    // nothing to stop.
    auto listener = platform::TcpListener::bind_ipv4(request.allow_lan, request.port);
    if (!listener)
        return fail("Could not start Assistant: " + listener.error());
    TRY(listener->make_non_blocking());
    std::string run_id = TRY(token());
    platform::ignore_broken_pipe();

    // The run id is copied here because the context below takes the original by move. The stop
    // flag is held by shared pointer, so the threads can still read it after this record is
    // dropped.
    Running running{.allowed_preset_ids = request.preset_ids,
                    .run_id = run_id,
                    .pairing = std::move(pairing),
                    .stop = std::make_shared<std::atomic<bool>>(false),
                    .port = request.port,
                    .lan = request.allow_lan,
                    .accept_margin_clipping = request.accept_margin_clipping.value_or(false)};
    RequestContext context{.app = app,
                           .token = identity.token,
                           .server_id = identity.server_id,
                           .allowed_preset_ids = request.preset_ids,
                           .run_id = std::move(run_id),
                           .accept_margin_clipping = running.accept_margin_clipping};
    // The threads come last, after every step that can return a failure. The context is passed
    // without a move because the worker's start below still reads its run id.
    start_accept_thread(AcceptContext{context, running.stop, std::move(tls)},
                        std::move(listener).take());
    start_worker_thread(app, request.preset_ids, context.run_id, running.stop);
    return running;
}

// The caller must hold the mutex. The flag is set before the record goes, since the record is the
// runtime's only way to reach it. With nothing running this does nothing.
void stop_locked(std::optional<Running>& running) {
    if (running) {
        running->stop->store(true);
        running.reset();
    }
}

}  // namespace

// Only signals the threads; waiting for them is left to stop_at_exit.
AssistantRuntime::~AssistantRuntime() {
    const std::lock_guard held(mutex_);
    if (!poisoned_)
        stop_locked(running_);
}

// Refuses an edit only while a receiver that allows this preset is running. Once its stop flag is
// set, the preset may change even though the record is still stored.
Status AssistantRuntime::ensure_preset_editable(std::string_view preset_id) const {
    const std::lock_guard held(mutex_);
    if (poisoned_)
        return fail(std::string(poisoned_text));
    if (running_ && !running_->stop->load() &&
        std::find(running_->allowed_preset_ids.begin(), running_->allowed_preset_ids.end(),
                  preset_id) != running_->allowed_preset_ids.end())
        return fail("Stop Assistant before changing an allowed printer preset");
    return {};
}

// "running" follows the stop flag, so a stored record can still report false. The caller holds the
// mutex or owns the record.
json::Tree status(const Running& running) {
    return json::Tree{{"acceptMarginClipping", running.accept_margin_clipping},
                      {"allowedPresetIds", running.allowed_preset_ids},
                      {"lan", running.lan},
                      {"pairing", running.pairing},
                      {"port", running.port},
                      {"running", !running.stop->load()}};
}

// With no stored receiver the answer has the single field "running"; the port, pairing and other
// fields appear only with a record.
Result<json::Tree> assistant_status(const AssistantRuntime& runtime) {
    const std::lock_guard held(runtime.mutex_);
    if (runtime.poisoned_)
        return fail(std::string(poisoned_text));
    if (!runtime.running_)
        return json::Tree{{"running", false}};
    return status(*runtime.running_);
}

Status validate_start_request(const StartRequest& request) {
    if (!arguments_valid(request))
        return fail("Choose a port from 1024 and at least one allowed preset");
    return {};
}

// The request is checked before the mutex is taken, so a bad one gets its own text even when a
// receiver is running or the runtime is poisoned.
Result<json::Tree> assistant_start(const AppHandle& app, AssistantRuntime& runtime,
                                   const StartRequest& request) {
    if (Status valid = validate_start_request(request); !valid)
        return fail(valid.error());
    const std::lock_guard held(runtime.mutex_);
    if (runtime.poisoned_)
        return fail(std::string(poisoned_text));
    // A stored record blocks a new start even if its stop flag is set; assistant_stop has to clear
    // it first.
    if (runtime.running_)
        return fail("Stop Assistant before changing its settings");
    try {
        // A failure returned here leaves the runtime empty and ready for another try; only an
        // exception reaches the handler below and poisons it.
        Running running = TRY(start_receiver(app, request));
        runtime.running_ = std::move(running);
        return status(*runtime.running_);
    } catch (...) {
        // A start that failed half-way leaves the lock poisoned, as the status reports from now on.
        runtime.poisoned_ = true;
        return fail(platform::task_failure_text(std::current_exception()));
    }
}

// Stopping when nothing runs succeeds, so it can be repeated.
Status assistant_stop(AssistantRuntime& runtime) {
    const std::lock_guard held(runtime.mutex_);
    if (runtime.poisoned_)
        return fail(std::string(poisoned_text));
    stop_locked(runtime.running_);
    return {};
}

// An empty optional means no receiver is stored, while a failure means the runtime is poisoned.
// The stop flag is not consulted.
Result<std::optional<std::string>> running_run_id(const AssistantRuntime& runtime) {
    const std::lock_guard held(runtime.mutex_);
    if (runtime.poisoned_)
        return fail(std::string(poisoned_text));
    if (!runtime.running_)
        return std::optional<std::string>();
    return std::optional<std::string>(runtime.running_->run_id);
}

// The wait starts after assistant_stop has let go of the mutex, so threads that need it can still
// finish. It is skipped if the stop fails, and running out of time is not reported.
void stop_at_exit(AssistantRuntime& runtime, std::chrono::milliseconds limit) {
    if (assistant_stop(runtime))
        (void)wait_for_threads(limit);
}

}  // namespace assistant
