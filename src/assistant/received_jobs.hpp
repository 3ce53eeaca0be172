#pragma once
// The received-job journal ("assistant-journal", one record per operation ID) and the spool
// ("assistant-spool", one artwork per operation ID), and the cross-process lock that guards their
// read-then-write steps.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "assistant/app_handle.hpp"
#include "json/tree.hpp"
#include "platform/file_descriptor.hpp"
#include "platform/result.hpp"

namespace assistant {

inline constexpr std::string_view journal_folder = "assistant-journal";
inline constexpr std::string_view spool_folder = "assistant-spool";
inline constexpr std::string_view journal_lock_file = "journal.lock";
inline constexpr std::string_view queued_message = "Saved on this computer and waiting to print.";

// Locks "assistant-private/journal.lock", waiting while another holder keeps it; the lock lasts
// while the descriptor is open. Blocks: call it on the blocking pool.
Result<platform::UniqueFd> journal_lock(const std::filesystem::path& data_dir);

// The record as devices and the front end see it: without `signature` and `file`, and a
// "submitting" record shown as "processing" to its own run and as "review" otherwise.
json::Tree public_job(json::Tree record, std::optional<std::string_view> run_id);

// The newest 100 records of the journal as public records, newest first; unreadable entries and
// names beginning with "." (a write's temporary file) are skipped.
json::Tree list_jobs(const std::filesystem::path& data_dir, std::optional<std::string_view> run_id);

// The stored answer for an operation ID already used, or none when it has no record.
std::optional<Answer> received_replay(const std::filesystem::path& journal_path,
                                      std::string_view signature,
                                      std::optional<std::string_view> run_id);

// Writes the artwork, then the record; 202 with the public record, or 503 with the write's text.
Answer persist_received(const std::filesystem::path& spool_path,
                        std::span<const std::uint8_t> artwork,
                        const std::filesystem::path& journal_path, const json::Tree& record,
                        std::optional<std::string_view> run_id);

}  // namespace assistant
