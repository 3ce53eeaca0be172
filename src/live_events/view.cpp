/*
 * Holds the checks between a preview and a print: whether an earlier approval still covers a
 * request, and whether the artwork may go on the chosen paper.
 */
#include "live_events/view.hpp"

#include "platform/crypto_sha256.hpp"

namespace live_events {

bool PreviewApproval::matches(const std::optional<std::string>& event, std::string_view preset,
                              const state::StoredPreset& stored, events_api::Source request_source,
                              std::optional<std::uint64_t> request_account,
                              std::string_view request_preview_id) const {
    if (!event || *event != event_id || preset != preset_id || request_source != source ||
        request_account != account || request_preview_id != preview_id)
        return false;
    // Hashed only after the plain comparisons agree. A fingerprint that cannot be computed counts
    // as no match.
    const Result<std::string> current = preset_fingerprint(stored);
    return current.ok() && *current == fingerprint;
}

Result<std::string> preset_fingerprint(const state::StoredPreset& preset) {
    return platform::sha256_hex(json::to_compact(preset));
}

Status check_page_fit(bool fits, bool requires_clipping, bool allow_margin_clipping) {
    // Tested first, so allowing clipping does not help artwork larger than the paper: `fits` false
    // with `allow_margin_clipping` true is still refused.
    if (!fits)
        return fail(
            "Artwork exceeds the selected paper. Choose matching paper or review manually.");
    if (requires_clipping && !allow_margin_clipping)
        return fail(
            "Artwork reaches unprintable margins. Preview the sheet and confirm margin clipping, "
            "or choose another preset.");
    return {};
}

}  // namespace live_events
