#pragma once
// The one gateway of every booth command to the rendering helper.
#include "windows_booth/helper.hpp"

namespace booth {

using windows_booth::HelperCall;

platform::Task<Result<json::Tree>> helper(platform::AsyncRuntime& runtime,
                                          Result<std::filesystem::path> resources, HelperCall call);

}  // namespace booth
