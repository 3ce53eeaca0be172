#include "assistant/received_jobs.hpp"

#include <sys/stat.h>

#include "assistant/http_response.hpp"
#include "assistant/identity.hpp"
#include "platform/file_private.hpp"
#include "platform/file_read.hpp"
#include "platform/file_wait_lock.hpp"
#include "state/atomic_write.hpp"

namespace assistant {

namespace {

constexpr std::uint16_t accepted = 202;
constexpr std::uint16_t conflict = 409;
constexpr std::uint16_t unavailable = 503;

}  // namespace

Result<platform::UniqueFd> journal_lock(const std::filesystem::path& data_dir) {
    const std::filesystem::path folder = data_dir / private_folder;
    TRY(platform::create_private_folder(folder));
    return platform::lock_file_waiting(folder / journal_lock_file);
}

json::Tree public_job(json::Tree record, std::optional<std::string_view> run_id) {
    if (!record.is_object())
        return record;
    record.erase("signature");
    record.erase("file");
    const auto status = record.find("status");
    if (status == record.end() || *status != "submitting")
        return record;
    const auto claimed_by = record.find("runId");
    const bool this_run = run_id && claimed_by != record.end() && claimed_by->is_string() &&
                          claimed_by->get<std::string>() == *run_id;
    if (this_run) {
        record["status"] = "processing";
        record["message"] = "Submitting to the computer print queue.";
    } else {
        record["status"] = "review";
        record["message"] =
            "Submission was interrupted. Check the computer queue before reprinting.";
    }
    return record;
}

std::optional<Answer> received_replay(const std::filesystem::path& journal_path,
                                      std::string_view signature,
                                      std::optional<std::string_view> run_id) {
    struct stat metadata {};
    if (::stat(journal_path.c_str(), &metadata) != 0)
        return std::nullopt;
    const platform::FileContent content = platform::read_whole_file(journal_path);
    auto record = content.error_number == 0 ? json::parse_tree(content.bytes)
                                            : Result<json::Tree>(fail("unreadable"));
    if (!record) {
        return Answer{unavailable, error_body("The previous job record cannot be read; review "
                                              "the system print queue")};
    }
    const auto stored = record->is_object() ? record->find("signature") : record->end();
    if (!record->is_object() || stored == record->end() || !stored->is_string() ||
        stored->get<std::string>() != signature) {
        return Answer{
            conflict,
            error_body("Operation ID was already used for different artwork or settings")};
    }
    return Answer{accepted, public_job(std::move(record).take(), run_id)};
}

Answer persist_received(const std::filesystem::path& spool_path,
                        std::span<const std::uint8_t> artwork,
                        const std::filesystem::path& journal_path, const json::Tree& record,
                        std::optional<std::string_view> run_id) {
    if (auto written = state::atomic_write(spool_path, artwork); !written)
        return Answer{unavailable, error_body(written.error())};
    if (auto written = state::atomic_write(journal_path, json::dump_compact(record)); !written)
        return Answer{unavailable, error_body(written.error())};
    return Answer{accepted, public_job(record, run_id)};
}

}  // namespace assistant
