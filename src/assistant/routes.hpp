#pragma once
// The receiver's HTTPS API: health, the allowed printers, uploading a job and asking for its state.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assistant/app_handle.hpp"
#include "assistant/http_request.hpp"
#include "platform/async_runtime.hpp"
#include "platform/result.hpp"

namespace assistant {

// What a started receiver hands to every request; fixed for the whole run.
struct RequestContext {
    AppHandle app;
    std::string token;
    std::string server_id;
    std::vector<std::string> allowed_preset_ids;
    std::string run_id;
    bool accept_margin_clipping = false;
};

// Never fails: every failure is a status code and an `error` text.
platform::Task<Answer> handle(RequestContext context, Request request);

// "pdf" or "png" by the body's first bytes.
Result<std::string> artwork_extension(std::span<const std::uint8_t> body);

// Width and height in millimetres against the preset's paper, in either orientation, each within
// less than half a millimetre.
bool sizes_match(double width, double height, double paper_width, double paper_height);

}  // namespace assistant
