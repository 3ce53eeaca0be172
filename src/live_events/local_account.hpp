#pragma once
// The account whose local files a command reads: taken from the account view without a fresh
// check of the session and without asking the events API.
#include <cstdint>
#include <memory>
#include <string>

#include "auth/runtime.hpp"
#include "platform/async_runtime.hpp"

namespace live_events {

// `signed_out` is the answer when nobody is signed in.
platform::Task<Result<std::uint64_t>> local_account(platform::AsyncRuntime& runtime,
                                                    std::shared_ptr<auth::Runtime> auth,
                                                    std::string signed_out);

}  // namespace live_events
