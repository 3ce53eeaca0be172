#pragma once
// The only way from the back end into the print engine: each operation runs on one thread of the
// blocking pool while the calling task is suspended, and every kind of failure comes back as one
// text for the user. The bridge keeps no state and takes no lock.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "json/tree.hpp"
#include "native/records/engine.hpp"
#include "native/records/helper_request.hpp"
#include "native/records/helper_response.hpp"
#include "native/records/printer.hpp"
#include "platform/async_runtime.hpp"
#include "platform/result.hpp"

namespace native {

inline constexpr std::string_view uncertain_print_sentence =
    "Submission could not be verified. Check Print Center before retrying to avoid printing a "
    "duplicate.";

// What the bridge runs on: the run time whose blocking pool carries the engine calls, and the
// engine itself.
struct Bridge {
    std::shared_ptr<platform::AsyncRuntime> runtime;
    std::shared_ptr<Engine> engine;
};

// The failure text of an operation whose outcome is unknown: for "print" (exactly) the text with
// the uncertain-print sentence after one blank, for every other operation the text alone.
std::string print_outcome_uncertain(std::string_view operation, std::string text);

// Runs one engine operation with a payload already turned into JSON (a failed conversion is
// answered with its text unchanged). The response is not judged: `ok`, `cancelled` and
// `submitted` are the caller's business.
platform::Task<Result<HelperResponse>> invoke_payload(Bridge bridge, std::filesystem::path program,
                                                      std::string operation,
                                                      Result<json::Tree> payload);

// "settings", "inspect", "preview", "thumbnail", "print" and "sheet-thumbnail".
platform::Task<Result<HelperResponse>> invoke(Bridge bridge, std::filesystem::path program,
                                              std::string operation, HelperRequest request);

// "inspect-profile" of an ICC file.
platform::Task<Result<NativeProfile>> inspect_profile(Bridge bridge, std::filesystem::path program,
                                                      std::filesystem::path profile_path);

// The installed printers in the order the engine lists them.
platform::Task<Result<std::vector<Printer>>> printers(Bridge bridge);

// The first installed printer whose id is exactly `id`.
platform::Task<Result<Printer>> printer(Bridge bridge, std::string id);

// The device identity of the printer with this name.
platform::Task<Result<std::string>> printer_identity(Bridge bridge, std::string name);

}  // namespace native
