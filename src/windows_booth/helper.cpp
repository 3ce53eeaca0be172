/*
 * Runs one helper action as a child process and turns its outcome into a JSON tree or one error
 * text. An action that is not served, or an unknown resource folder, is refused before any process
 * starts. The blocking run then goes to the pool, and its outcome passes through answer_of, which
 * hands over to no_answer whenever the output cannot be taken as an answer.
 */
#include "windows_booth/helper.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/system_process.hpp"
#include "state/atomic_write.hpp"
#include "windows_booth/component_command.hpp"

namespace windows_booth {

namespace {

constexpr std::array<std::string_view, 6> kServedActions{
    "demo", "render", "import", "composite", "templateImport", "templateExport"};
constexpr std::size_t kKeptErrorBytes = 65'536;
// No answer comes near this; a helper that writes more is not answering.
constexpr std::size_t kOutputCap = std::size_t{16} * 1024 * 1024;

bool served(std::string_view action) {
    return std::find(kServedActions.begin(), kServedActions.end(), action) != kServedActions.end();
}

Result<json::Tree> no_answer(const platform::ProcessOutcome& outcome,
                             const std::filesystem::path& work_folder) {
    // The answer says what matters; a failed write of the error file changes nothing of it.
    [[maybe_unused]] const Status written =
        state::atomic_write(work_folder / "windows-component-error.txt", outcome.errors);
    return fail("Windows layout component could not start. Your original photos are preserved.");
}

// The JSON is parsed before the exit code is looked at, so that a failing helper can still explain
// itself: exit code 1 with {"error": "No paper"} fails with "No paper", while exit code 1 with {}
// gives the general text.
Result<json::Tree> answer_of(const platform::ProcessOutcome& outcome,
                             const std::filesystem::path& work_folder) {
    // Checked before parsing, because the kept part of a cut output is not the whole answer even
    // if it happens to parse.
    if (outcome.output_cut)
        return no_answer(outcome, work_folder);
    Result<json::Tree> answer = json::parse_tree(outcome.output);
    if (!answer)
        return no_answer(outcome, work_folder);
    if (outcome.exit_code != 0) {
        const json::Tree* error =
            answer->is_object() && answer->contains("error") ? &(*answer)["error"] : nullptr;
        if (error != nullptr && error->is_string())
            return fail(error->get<std::string>());
        return fail("Windows layout failed.");
    }
    return answer;
}

Result<json::Tree> run_helper(const std::filesystem::path& helper_folder, const HelperCall& call) {
    const platform::ProcessCommand command =
        component_command(helper_folder, call.action, call.work_folder, call.request);
    Result<platform::ProcessOutcome> outcome =
        platform::run_process(command, {call.time_limit, kOutputCap, kKeptErrorBytes});
    // There is no outcome in this case, hence no standard error to keep, and the error file is not
    // written.
    if (!outcome)
        return fail("Could not start Windows layout component: " + outcome.error());
    return answer_of(*outcome, call.work_folder);
}

}  // namespace

platform::Task<Result<json::Tree>> helper(platform::AsyncRuntime& runtime,
                                          Result<std::filesystem::path> resources,
                                          HelperCall call) {
    if (!served(call.action))
        co_return fail(
            "This feature is not available in the Windows preview yet. Original photos are "
            "preserved locally.");
    if (!resources)
        co_return fail(std::move(resources).error());
    // The job owns its folder and call, so the pool thread does not depend on the coroutine's
    // parameters.
    auto job = [folder = *resources / "windows", call = std::move(call)] {
        return run_helper(folder, call);
    };
    auto answer = co_await platform::run_blocking(runtime, std::move(job));
    co_return answer;
}

}  // namespace windows_booth
