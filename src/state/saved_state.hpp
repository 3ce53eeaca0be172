/*
 * Declares the state kept between runs and the calls that move it to and from disk. The path is to
 * load, change the state through its member functions, which touch memory only, and then save. The
 * front end gets a separate view built from the saved state, without snapshot ids and with
 * readiness checked against the disk.
 */
#pragma once
// "state.json": the presets, the selected preset and the print-job history.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "platform/result.hpp"
#include "state/preset.hpp"

namespace state {

// Holds the preset's name and no preset id, so a later rename of the preset does not reach the
// history.
struct Job {
    std::string printer_name;
    uint32_t copies = 0;
    std::string file_path;
    std::string source;
    std::string id;
    std::string file_name;
    std::string preset_name;
    // One of "preparing", "submitting", "submitted", "failed" or "uncertain"; another word makes
    // the whole file invalid.
    std::string status;
    std::string message;
    uint64_t created_at = 0;
};

// What the front end receives: stored presets as public presets.
struct AppState {
    std::vector<Preset> presets;
    std::optional<std::string> selected_preset_id;
    std::vector<Job> jobs;
};

struct SavedState {
    // Set apart from kSchemaVersion: raise both together, or a fresh state fails its own
    // validation.
    uint32_t schema_version = 1;
    std::vector<StoredPreset> presets;
    // When set, it must be the id of one of the presets, or validate refuses the state.
    std::optional<std::string> selected_preset_id;
    std::vector<Job> jobs;

    Status validate() const;

    // Adds a preset when the input has no id, otherwise edits the one named. Either way that
    // preset becomes the selected one, and the caller gets a copy.
    Result<Preset> upsert_preset(PresetInput input, std::string printer_name);
    // The pointer leads into presets, so use it before the vector changes.
    Result<StoredPreset*> preset(std::string_view id);
    void record_job(Job job);
    AppState public_view(const std::filesystem::path& data_dir) const;
};

inline constexpr uint32_t kSchemaVersion = 1;
// Applied when a job is recorded; validate does not look at the count.
inline constexpr size_t kMaxJobs = 100;
inline constexpr const char* kStateFileName = "state.json";

Result<SavedState> load_state(const std::filesystem::path& data_dir);
Status save_state(const std::filesystem::path& data_dir, const SavedState& state);

// Start-up repair: jobs an earlier run left "preparing" or "submitting" become "uncertain".
Status recover_pending_manual(const std::filesystem::path& data_dir);

}  // namespace state

template <>
struct json::Record<state::Job> {
    static constexpr std::string_view name = "Job";
    static auto fields() {
        using J = state::Job;
        return std::tuple{json::defaulted("printerName", &J::printer_name),
                          json::defaulted("copies", &J::copies),
                          json::defaulted("filePath", &J::file_path),
                          json::defaulted("source", &J::source),
                          json::required("id", &J::id),
                          json::required("fileName", &J::file_name),
                          json::required("presetName", &J::preset_name),
                          json::required("status", &J::status),
                          json::required("message", &J::message),
                          json::required("createdAt", &J::created_at)};
    }
};

template <>
struct json::Record<state::SavedState> {
    static constexpr std::string_view name = "SavedState";
    static auto fields() {
        using S = state::SavedState;
        return std::tuple{json::required("schemaVersion", &S::schema_version),
                          json::required("presets", &S::presets),
                          json::optional("selectedPresetId", &S::selected_preset_id),
                          json::required("jobs", &S::jobs)};
    }
};

template <>
struct json::Record<state::AppState> {
    static constexpr std::string_view name = "AppState";
    static auto fields() {
        using A = state::AppState;
        // Uses the same keys as the saved state, but the elements of presets are plain Preset
        // records here, and there is no schemaVersion.
        return std::tuple{json::required("presets", &A::presets),
                          json::optional("selectedPresetId", &A::selected_preset_id),
                          json::required("jobs", &A::jobs)};
    }
};
