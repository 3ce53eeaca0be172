/*
 * Loads, checks and saves the settings file, and repairs its job history at start-up. Both
 * directions pass the same validation: text that parses but breaks a rule is refused on reading,
 * and a state that breaks one is refused before writing. The repair is a load, a change of the
 * affected jobs and a save, so it stops with an error if the file cannot be loaded.
 */
#include "state/saved_state.hpp"

#include <cerrno>
#include <unordered_set>

#include "platform/file_read.hpp"
#include "platform/system_error.hpp"
#include "platform/unicode_text.hpp"
#include "state/atomic_write.hpp"
#include "state/ids.hpp"

namespace state {
namespace {

constexpr const char* kRecoveredMessage =
    "Interrupted submission. Check the system print queue before a deliberate retry; no automatic "
    "reprint was "
    "started.";
constexpr uint64_t kLatestTimestamp = 8'640'000'000'000'000;

// The first two mark a job still under way; recover_pending_manual turns them into "uncertain".
bool valid_status(std::string_view status) {
    return status == "preparing" || status == "submitting" || status == "submitted" ||
           status == "failed" || status == "uncertain";
}

bool valid_job_text(std::string_view text, size_t max_characters) {
    // Unlike a preset name, this text may hold line breaks: of the control characters only NUL is
    // refused.
    return !platform::is_blank(text) && platform::count_characters(text) <= max_characters &&
           text.find('\0') == std::string_view::npos;
}

bool valid_job(const Job& job) {
    return valid_id(job.id) && valid_status(job.status) && job.created_at <= kLatestTimestamp &&
           valid_job_text(job.file_name, 4096) && valid_job_text(job.preset_name, 100) &&
           valid_job_text(job.message, 10000);
}

Status validate_presets(const std::vector<StoredPreset>& presets) {
    // Holds views of the presets' own strings, which works because the vector does not change
    // during the loop.
    std::unordered_set<std::string_view> ids;
    for (const StoredPreset& stored : presets) {
        if (!ids.insert(stored.preset.id).second)
            return fail("Saved presets contain duplicate identifiers.");
        TRY(PresetInput::of(stored.preset).validate());
        if (stored.snapshot_id)
            TRY(validate_id(*stored.snapshot_id));
        const Preset& p = stored.preset;
        // All three must agree: with a snapshot id and settings_ready true but no summary, the
        // second comparison fails.
        if (p.settings_ready != stored.snapshot_id.has_value() ||
            p.summary.has_value() != p.settings_ready) {
            return fail("A saved preset has inconsistent printer settings.");
        }
    }
    return {};
}

Status validate_jobs(const std::vector<Job>& jobs) {
    std::unordered_set<std::string_view> ids;
    for (const Job& job : jobs) {
        if (!valid_job(job)) {
            return fail(
                "Saved print history contains an invalid entry. The settings file has been "
                "preserved.");
        }
        if (!ids.insert(job.id).second) {
            return fail(
                "Saved print history contains duplicate identifiers. The settings file has been "
                "preserved.");
        }
    }
    return {};
}

}  // namespace

Status SavedState::validate() const {
    // Comes ahead of the content rules, so a file of another version is reported as that and not
    // as damaged presets.
    if (schema_version != kSchemaVersion)
        return fail("This settings file was created by an unsupported app version.");
    TRY(validate_presets(presets));
    if (selected_preset_id) {
        bool found = false;
        for (const StoredPreset& stored : presets)
            found = found || stored.preset.id == *selected_preset_id;
        if (!found)
            return fail("The selected preset is missing from the settings file.");
    }
    return validate_jobs(jobs);
}

Result<SavedState> load_state(const std::filesystem::path& data_dir) {
    platform::FileContent content = platform::read_whole_file(data_dir / kStateFileName);
    // No file yet gives an empty state. Other read errors must not, or the next save would replace
    // presets that are merely unreadable for now.
    if (content.error_number == ENOENT)
        return SavedState{};
    if (content.error_number != 0) {
        return fail("Could not read saved presets: " +
                    platform::system_error_text(content.error_number));
    }
    auto state = json::from_text<SavedState>(content.bytes);
    if (!state) {
        return fail("Saved presets could not be read. The original file has been preserved: " +
                    state.error());
    }
    TRY(state->validate());
    return state;
}

Status save_state(const std::filesystem::path& data_dir, const SavedState& state) {
    TRY(state.validate());
    return atomic_write(data_dir / kStateFileName, json::to_pretty(state));
}

// Has to run before this run saves jobs of its own, since it cannot tell a job in progress from
// one left behind.
Status recover_pending_manual(const std::filesystem::path& data_dir) {
    SavedState state = TRY(load_state(data_dir));
    bool changed = false;
    for (Job& job : state.jobs) {
        if (job.status != "preparing" && job.status != "submitting")
            continue;
        // The record does not show whether the job reached the print queue, so neither "submitted"
        // nor "failed" could be claimed.
        job.status = "uncertain";
        job.message = kRecoveredMessage;
        changed = true;
    }
    // With nothing pending the file is not rewritten; a second call finds no such job and ends
    // here.
    if (!changed)
        return {};
    return save_state(data_dir, state);
}

}  // namespace state
