#pragma once
// Sending one session file to a guest through the helper: a share record per attempt in the
// session record, and no second attempt of the same file and service while one is unconfirmed.
// The recipient goes to the helper only, never into a file.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "json/tree.hpp"
#include "platform/result.hpp"

namespace booth {

struct ShareRequest {
    std::string session_id;
    std::uint64_t index = 0;
    std::string kind;
    std::string service;
    std::optional<std::string> recipient;
};

// What the helper is handed once the share's "pending" record is on disk.
struct StartedShare {
    std::string share_id;
    std::filesystem::path folder;
    std::string helper_request;
};

// The option names, the recipient's form and the session id; nothing is read.
Status check_share_request(const std::filesystem::path& data_dir, const ShareRequest& request);

// Under the back-end lock: the asset checks, the share folder and the "pending" record.
Result<StartedShare> start_share(const std::filesystem::path& data_dir,
                                 const ShareRequest& request);

// Under the back-end lock again: the helper's outcome into the share record; answers that outcome.
Result<json::Tree> finish_share(const std::filesystem::path& data_dir, const ShareRequest& request,
                                const std::string& share_id, Result<json::Tree> outcome);

// Marks an unconfirmed share "reviewed": the whole updated session record.
Result<json::Tree> ack_share(const std::filesystem::path& data_dir, const std::string& session_id,
                             const std::string& share_id);

}  // namespace booth
