/*
 * Turns the receipt of a confirmed test print into a saved preset, either a new one or a
 * replacement for the one being updated. save_tested_to reads the receipt and the saved state,
 * then asks earlier_save whether this job was already stored, and in that case answers without
 * writing. Otherwise it clones the source record with the trial's adjustment, places the clone in
 * the loaded state and writes that state. The receipt is marked last, so a mark is written only
 * after the state has been saved.
 */
#include "calibration/save_tested.hpp"

#include <algorithm>
#include <span>
#include <system_error>
#include <utility>

#include "assistant/preset_signature.hpp"
#include "calibration/drafts.hpp"
#include "calibration/folders.hpp"
#include "calibration/records.hpp"
#include "calibration/source_record.hpp"
#include "platform/crypto_sha256.hpp"
#include "platform/file_read.hpp"
#include "state/atomic_write.hpp"
#include "state/ids.hpp"

namespace calibration {
namespace {

constexpr const char* other_destination =
    "This test was already saved using a different destination.";

Result<Receipt> read_receipt(const std::filesystem::path& path, std::string_view job_id) {
    const platform::FileContent content = platform::read_whole_file(path);
    // Any read error counts as a test that was not confirmed, so nothing is saved without a
    // readable receipt.
    if (content.error_number != 0) {
        return fail(
            "A confirmed test submission is required. Check your test sheet before saving.");
    }
    auto receipt = json::from_text<Receipt>(content.bytes);
    if (!receipt)
        return fail("The calibration receipt could not be read.");
    // The identifier inside the file must match as well, or a receipt stored under another job's
    // name would apply the wrong adjustment.
    if (receipt->job_id != job_id)
        return fail("Invalid calibration receipt.");
    return receipt;
}

Result<std::string> destination_of(std::string_view job_id,
                                   const std::optional<std::string>& update_preset_id) {
    // A new preset takes its identifier from the job: job "abc" gives "cal-abc". Repeating the
    // save therefore leads to the same destination, which earlier_save relies on.
    std::string destination = update_preset_id ? *update_preset_id : "cal-" + std::string(job_id);
    TRY(state::validate_id(destination));
    return destination;
}

const state::StoredPreset* find_by_snapshot(const state::SavedState& saved, std::string_view key) {
    for (const state::StoredPreset& stored : saved.presets) {
        // A preset without a snapshot identifier never matches, because an empty optional is
        // unequal to any key.
        if (stored.snapshot_id == key)
            return &stored;
    }
    return nullptr;
}

const state::StoredPreset* find_by_id(const state::SavedState& saved, std::string_view id) {
    for (const state::StoredPreset& stored : saved.presets) {
        if (stored.preset.id == id)
            return &stored;
    }
    return nullptr;
}

// An earlier save of this test, answered as it stands; nothing when there was none.
Result<std::optional<state::Preset>> earlier_save(state::SavedState& saved, const Receipt& receipt,
                                                  std::string_view job_id,
                                                  const std::string& destination, bool copy) {
    // A marked receipt binds the job to one destination. If it was saved as "cal-abc", a later
    // request to update "p1" is refused instead of storing the result twice.
    if (receipt.saved_preset_id) {
        if (*receipt.saved_preset_id != destination) {
            return fail(std::string(other_destination) +
                        " Start a new calibration to save another result.");
        }
        const state::StoredPreset* stored = TRY(saved.preset(destination));
        return std::optional<state::Preset>(stored->preset);
    }
    if (const state::StoredPreset* keyed = find_by_snapshot(saved, save_key(job_id))) {
        if (keyed->preset.id != destination)
            return fail(other_destination);
        return std::optional<state::Preset>(keyed->preset);
    }
    // This lookup is for copies only. In an update the destination is the preset that is still to
    // be changed, so finding it by identifier says nothing about an earlier save.
    if (copy) {
        if (const state::StoredPreset* existing = find_by_id(saved, destination))
            return std::optional<state::Preset>(existing->preset);
    }
    return std::optional<state::Preset>();
}

// The preset to update must still be the one the draft was copied from, settings included.
Status verify_origin(const std::filesystem::path& data_dir, state::SavedState& saved,
                     std::string_view source_id, const std::string& update_id) {
    const std::filesystem::path path = TRY(origin_path(data_dir, source_id));
    const platform::FileContent content = platform::read_whole_file(path);
    if (content.error_number != 0)
        return fail(
            "The original preset could not be verified. Restart calibration or save a copy.");
    auto origin = json::from_text<DraftOrigin>(content.bytes);
    if (!origin)
        return fail("The calibration origin could not be verified. Restart calibration.");
    if (origin->preset_id != update_id)
        return fail("Calibration can update only the preset it started from.");
    const state::StoredPreset* stored = TRY(saved.preset(update_id));
    // The signature covers the stored record, while the fingerprint below is compared separately
    // to notice a change in the printer settings snapshot.
    if (assistant::preset_signature(*stored) != origin->signature)
        return fail("The original preset changed. Restart calibration or save a copy.");
    const std::optional<std::string> fingerprint = TRY(snapshot_fingerprint(data_dir, *stored));
    if (fingerprint != origin->snapshot_sha256)
        return fail("The original printer settings changed. Restart calibration.");
    return {};
}

// An update needs a preset with this identifier in the list, because the search result is
// dereferenced without a test for the end. verify_origin has looked it up in the same state
// beforehand.
void place(state::SavedState& saved, state::StoredPreset record, bool update) {
    // Copied first, since the record is moved away before the identifier is used again.
    const std::string id = record.preset.id;
    if (update) {
        const auto at =
            std::find_if(saved.presets.begin(), saved.presets.end(),
                         [&](const state::StoredPreset& s) { return s.preset.id == id; });
        *at = std::move(record);
    } else {
        saved.presets.push_back(std::move(record));
    }
    saved.selected_preset_id = id;
}

// The save is done already: a receipt that cannot be marked leaves the save key to find it.
void mark_receipt(const std::filesystem::path& path, Receipt receipt,
                  const std::string& destination, platform::FileSystem& files) {
    receipt.saved_preset_id = destination;
    const std::string bytes = json::to_compact(receipt);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    (void)state::atomic_write(files, path, std::span<const std::uint8_t>(data, bytes.size()));
}

}  // namespace

std::string save_key(std::string_view job_id) {
    return "cal-save-" + platform::sha256_hex(job_id);
}

Result<state::Preset> save_tested_to(const std::filesystem::path& data_dir, std::string_view job_id,
                                     std::string_view name, bool accept_future_clipping,
                                     const std::optional<std::string>& update_preset_id,
                                     const SaveWriters& writers) {
    const std::filesystem::path receipt_file = TRY(receipt_path(data_dir, job_id));
    const Receipt receipt = TRY(read_receipt(receipt_file, job_id));
    state::SavedState saved = TRY(state::load_state(data_dir));
    const std::string destination = TRY(destination_of(job_id, update_preset_id));
    const bool update = update_preset_id.has_value();
    // This must run before the origin check. After a finished update the stored preset holds the
    // new adjustment, and a repeated request would be measured against the signature of the old
    // one.
    std::optional<state::Preset> earlier =
        TRY(earlier_save(saved, receipt, job_id, destination, !update));
    if (earlier)
        return std::move(*earlier);
    if (receipt.clipping_accepted && !accept_future_clipping) {
        return fail(
            "Confirm that the tested crop is accepted for future automatic printing with this "
            "template and paper.");
    }
    const state::StoredPreset source =
        TRY(source_record(data_dir, saved, receipt.source_preset_id));
    // Only an update has to prove its origin. A copy overwrites no preset, so it may go ahead
    // after the original has changed.
    if (update)
        TRY(verify_origin(data_dir, saved, receipt.source_preset_id, destination));

    const std::string key = save_key(job_id);
    state::StoredPreset record =
        TRY(clone_record(data_dir, source, receipt.trial, name, key, *writers.files));
    record.preset.id = destination;
    // Both consents are needed. If the receipt accepted no clipping, the flag is false even when
    // the caller accepts it for the future.
    record.preset.calibration_crop = accept_future_clipping && receipt.clipping_accepted;
    // Taken before the record is moved into the state.
    const state::Preset answer = record.preset;
    place(saved, std::move(record), update);
    Status written = writers.save_state(data_dir, saved);
    if (!written) {
        // Without a saved state no preset refers to the snapshot copied under this key, so it is
        // removed. A failed removal is ignored, and the caller gets the error of the save itself.
        std::error_code ignored;
        std::filesystem::remove(state::snapshot_path(data_dir, key), ignored);
        return fail(std::move(written).error());
    }
    mark_receipt(receipt_file, receipt, destination, *writers.files);
    return answer;
}

}  // namespace calibration
