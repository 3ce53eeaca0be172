/*
 * Decides from a printer's reported reasons and state whether a job may be sent, and words the
 * refusal.
 */
#include "main/commands/printer_readiness.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/unicode_text.hpp"

namespace app {
namespace {

// Tested in this order against each lower-cased reason.
constexpr std::array<std::string_view, 13> blocking_words{
    "offline",     "not responding", "unreachable",         "unable to connect",
    "media-empty", "media-jam",      "paper jam",           "out of paper",
    "door-open",   "cover-open",     "marker-supply-empty", "toner-empty",
    "error",
};

// Finds a word anywhere in the reason, ignoring case: "Toner-Empty-Warning" blocks because it
// contains "toner-empty".
bool blocks(const std::string& reason) {
    const std::string lower = platform::to_lower(reason);
    for (std::string_view word : blocking_words) {
        if (lower.find(word) != std::string::npos)
            return true;
    }
    return false;
}

// Blocking reasons are tested before the state, so an idle printer reporting "media-jam" is
// refused. A stopped printer with the single reason "paused" yields "paused"; with no reasons it
// yields the fixed sentence.
std::optional<std::string> blocking_reason(const native::Printer& printer) {
    for (const std::string& reason : printer.reasons) {
        if (blocks(reason))
            return reason;
    }
    if (printer.state != "stopped")
        return std::nullopt;
    if (!printer.reasons.empty())
        return printer.reasons.front();
    return "The printer queue is stopped.";
}

}  // namespace

Status printer_can_submit(const native::Printer& printer) {
    const std::optional<std::string> reason = blocking_reason(printer);
    if (!reason)
        return {};
    return fail("Cannot submit to " + printer.name + ": " + *reason +
                " Check the printer and Print Center, then try again.");
}

}  // namespace app
