/*
 * Defines the journal's in-memory types and how each maps to JSON. A Journal owns its Entry
 * values, and an Entry can produce an Activity, a smaller row without stamp, digest or folders.
 * The Record and Enum specializations at the end pair JSON names with members, and the load and
 * save code relies on them, so a new member is stored only once it is listed there too.
 */
#pragma once
// "automation.json": every file the hot folder claimed, the printer rotation and the saved
// configuration. Loading only reads and checks it; a damaged file stays on disk for review.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "automation/config.hpp"
#include "automation/frozen_file.hpp"
#include "automation/stamp.hpp"
#include "json/record.hpp"
#include "platform/file_io.hpp"
#include "platform/result.hpp"

namespace automation {

// Journal::recover rewrites Preparing and Submitting after a stop. Archived alone releases the
// spool copy and lets the same content be claimed again under a new stamp.
enum class Status { Preparing, Submitting, Submitted, Archiving, Archived, Failed, Uncertain };

// The front end's row for one entry.
struct Activity {
    std::uint32_t copies = 0;
    std::string file_path;
    std::string id;
    std::string file_name;
    std::string preset_name;
    std::string printer_name;
    Status status = Status::Preparing;
    std::string message;
    std::uint64_t created_at = 0;
};

// Carries its own folders instead of referring to the journal's configuration, so entries made
// under earlier folders still pass the checks on loading after the configuration changes.
struct Entry {
    std::uint32_t copies = 0;
    std::string id;
    std::string source;
    std::string incoming_folder;
    std::string sent_folder;
    // matches_source compares this before it hashes anything; already_claimed looks at it only for
    // archived entries.
    Stamp stamp;
    std::string sha256;
    // Without the dot, since spool() adds it; "pdf" or "png", or the journal is refused on
    // loading.
    std::string extension;
    std::string preset_name;
    std::string printer_name;
    std::string preset_id;
    Status status = Status::Preparing;
    std::string message;
    std::uint64_t created_at = 0;
    // If set, it must name a path directly inside sent_folder, or loading refuses the journal.
    std::optional<std::string> archive_destination;

    // data folder/automation-spool/<id>.<extension>
    std::filesystem::path spool(const std::filesystem::path& data_dir) const;
    Activity activity() const;
};

inline constexpr std::string_view kJournalFileName = "automation.json";
// Limits the rows handed out, not the entries kept: older ones stay in the journal and still count
// for already_claimed.
inline constexpr std::size_t kPublishedActivity = 100;

struct Journal {
    // Loading accepts only 1, so raising this number without changing check_loaded makes saved
    // journals unreadable.
    std::uint32_t version = 1;
    std::optional<AutomationConfig> config;
    std::vector<Entry> entries;  // in claim order
    // At most three ids pass on loading.
    std::vector<std::string> rotation_ids;
    // Loading accepts 0 to 2.
    std::uint64_t next_printer = 0;

    static Result<Journal> load(const std::filesystem::path& data_dir);
    ::Status save(const std::filesystem::path& data_dir) const;
    // The same through the given file calls, for tests that make a step fail.
    ::Status save(platform::FileSystem& files, const std::filesystem::path& data_dir) const;
    // Entries a stopped application left "preparing" or "submitting"; true when any changed.
    bool recover();
    // Compares with the entries in memory, so a claim has to be added to them before the next file
    // is tested.
    bool already_claimed(const FrozenFile& frozen) const;
    // The activity rows of the newest entries, newest first.
    std::vector<Activity> newest_activity() const;
};

}  // namespace automation

template <>
struct json::Enum<automation::Status> {
    // Journals on disk hold these texts, so changing one breaks the match with entries saved
    // earlier. The array size is written out: an added status needs its own row and a larger size.
    static constexpr std::string_view name = "Status";
    static constexpr std::array<std::pair<automation::Status, std::string_view>, 7> variants{{
        {automation::Status::Preparing, "preparing"},
        {automation::Status::Submitting, "submitting"},
        {automation::Status::Submitted, "submitted"},
        {automation::Status::Archiving, "archiving"},
        {automation::Status::Archived, "archived"},
        {automation::Status::Failed, "failed"},
        {automation::Status::Uncertain, "uncertain"},
    }};
};

template <>
struct json::Record<automation::Activity> {
    static constexpr std::string_view name = "Activity";
    static auto fields() {
        using A = automation::Activity;
        return std::tuple{json::required("copies", &A::copies),
                          json::required("filePath", &A::file_path),
                          json::required("id", &A::id),
                          json::required("fileName", &A::file_name),
                          json::required("presetName", &A::preset_name),
                          json::required("printerName", &A::printer_name),
                          json::required("status", &A::status),
                          json::required("message", &A::message),
                          json::required("createdAt", &A::created_at)};
    }
};

template <>
struct json::Record<automation::Entry> {
    static constexpr std::string_view name = "Entry";
    static auto fields() {
        using E = automation::Entry;
        // copies, printerName and presetId are marked defaulted, and valid_entry does not test
        // them, so code using a loaded entry has to reckon with 0 copies or empty texts.
        return std::tuple{json::defaulted("copies", &E::copies),
                          json::required("id", &E::id),
                          json::required("source", &E::source),
                          json::required("incomingFolder", &E::incoming_folder),
                          json::required("sentFolder", &E::sent_folder),
                          json::required("stamp", &E::stamp),
                          json::required("sha256", &E::sha256),
                          json::required("extension", &E::extension),
                          json::required("presetName", &E::preset_name),
                          json::defaulted("printerName", &E::printer_name),
                          json::defaulted("presetId", &E::preset_id),
                          json::required("status", &E::status),
                          json::required("message", &E::message),
                          json::required("createdAt", &E::created_at),
                          json::optional("archiveDestination", &E::archive_destination)};
    }
};

template <>
struct json::Record<automation::Journal> {
    static constexpr std::string_view name = "Journal";
    static auto fields() {
        using J = automation::Journal;
        return std::tuple{json::required("version", &J::version),
                          json::optional("config", &J::config),
                          json::required("entries", &J::entries),
                          json::defaulted("rotationIds", &J::rotation_ids),
                          json::defaulted("nextPrinter", &J::next_printer)};
    }
};
