/*
 * Passes a booth command's call on to windows_booth::helper, waits for it without blocking, and
 * hands back its answer or error unchanged.
 */
#include "booth/helper.hpp"

#include <utility>

namespace booth {

platform::Task<Result<json::Tree>> helper(platform::AsyncRuntime& runtime,
                                          Result<std::filesystem::path> resources,
                                          HelperCall call) {
    auto calling = windows_booth::helper(runtime, std::move(resources), std::move(call));
    co_return co_await std::move(calling);
}

}  // namespace booth
