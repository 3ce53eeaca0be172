#include "native/bridge.hpp"

#include <utility>

namespace native {
namespace {

// The engine's own answer, kept apart from a failure of the blocking task that ran it.
struct EngineAnswer {
    Result<json::Tree> reply;
};

}  // namespace

std::string print_outcome_uncertain(std::string_view operation, std::string text) {
    if (operation != "print")
        return text;
    text += ' ';
    text += uncertain_print_sentence;
    return text;
}

platform::Task<Result<HelperResponse>> invoke_payload(Bridge bridge, std::filesystem::path program,
                                                      std::string operation,
                                                      Result<json::Tree> payload) {
    if (!payload)
        co_return fail(std::move(payload).error());
    // The worker gets its own copies only: an abandoned caller's frame may be gone before the
    // engine finishes.
    auto job = [engine = bridge.engine, program, operation,
                tree = std::move(payload).take()]() mutable {
        return EngineAnswer{engine->run(program, operation, std::move(tree))};
    };
    auto ran = platform::run_blocking(*bridge.runtime, std::move(job));
    Result<EngineAnswer> outcome = co_await std::move(ran);
    if (!outcome)
        co_return fail(print_outcome_uncertain(operation, std::move(outcome).error()));
    Result<json::Tree> reply = std::move(outcome).take().reply;
    if (!reply)
        co_return fail(std::move(reply).error());
    Result<HelperResponse> response = json::from_tree<HelperResponse>(*reply);
    if (!response)
        co_return fail(print_outcome_uncertain(operation, std::move(response).error()));
    co_return std::move(response).take();
}

platform::Task<Result<HelperResponse>> invoke(Bridge bridge, std::filesystem::path program,
                                              std::string operation, HelperRequest request) {
    Result<json::Tree> payload = to_json(request);
    auto call = invoke_payload(std::move(bridge), std::move(program), std::move(operation),
                               std::move(payload));
    co_return co_await std::move(call);
}

platform::Task<Result<NativeProfile>> inspect_profile(Bridge bridge, std::filesystem::path program,
                                                      std::filesystem::path profile_path) {
    ProfileRequest request;
    request.profile_path = profile_path.string();
    Result<json::Tree> payload = to_json(request);
    auto call = invoke_payload(std::move(bridge), std::move(program), "inspect-profile",
                               std::move(payload));
    CO_TRY(response, call);
    if (!response->profile)
        co_return fail("The native ICC inspector did not return profile details.");
    co_return std::move(*response->profile);
}

platform::Task<Result<std::vector<Printer>>> printers(Bridge bridge) {
    auto job = [engine = bridge.engine] { return engine->printers(); };
    auto listed = platform::run_blocking(*bridge.runtime, std::move(job));
    co_return co_await std::move(listed);
}

platform::Task<Result<Printer>> printer(Bridge bridge, std::string id) {
    auto listed = printers(std::move(bridge));
    CO_TRY(installed, listed);
    for (Printer& candidate : *installed) {
        if (candidate.id == id)
            co_return std::move(candidate);
    }
    co_return fail(
        "The printer saved in this preset is no longer installed. Choose a printer and save its "
        "print settings again.");
}

platform::Task<Result<std::string>> printer_identity(Bridge bridge, std::string name) {
    auto job = [engine = bridge.engine, name] { return engine->printer_identity(name); };
    auto asked = platform::run_blocking(*bridge.runtime, std::move(job));
    co_return co_await std::move(asked);
}

}  // namespace native
