/*
 * Translates a queue's IPP state and reason keywords into status bits, splitting the severity
 * suffix off each keyword first and joining the bits of all reasons with OR.
 */
#include "platform/cups_printer_status.hpp"

#include <string_view>

namespace platform {
namespace {

constexpr int ipp_printer_stopped = 5;

struct Reason {
    std::string_view base;
    std::string_view severity;  // "error", "warning", "report", or empty
};

// "media-jam-error" gives "media-jam" and "error"; a keyword without a suffix is returned whole.
// The length test keeps the base from being empty and the index below in range.
Reason split_severity(std::string_view keyword) {
    for (std::string_view severity : {"error", "warning", "report"}) {
        if (keyword.size() > severity.size() + 1 && keyword.ends_with(severity) &&
            keyword[keyword.size() - severity.size() - 1] == '-') {
            return {keyword.substr(0, keyword.size() - severity.size() - 1), severity};
        }
    }
    return {keyword, {}};
}

// The base decides before the severity does: "media-empty-warning" still means paper_out, and
// "media-jam-error" sets paper_jam without error. "door-open-error" falls through to error,
// "door-open-warning" to 0.
std::uint32_t reason_bits(std::string_view keyword) {
    const auto reason = split_severity(keyword);
    if (reason.base == "none")
        return 0;
    if (reason.base == "paused")
        return printer_status::paused;
    if (reason.base == "offline")
        return printer_status::offline;
    if (reason.base == "media-jam")
        return printer_status::paper_jam;
    if (reason.base == "media-empty" || reason.base == "media-needed") {
        return printer_status::paper_out;
    }
    if (reason.severity == "error")
        return printer_status::error;
    return 0;
}

}  // namespace

std::uint32_t status_bits(int printer_state, std::span<const std::string> reasons) {
    std::uint32_t bits = printer_state == ipp_printer_stopped ? printer_status::paused : 0;
    for (const auto& reason : reasons)
        bits |= reason_bits(reason);
    return bits;
}

}  // namespace platform
