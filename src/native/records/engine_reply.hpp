#pragma once
// The reply of each engine operation: `ok` true and only the keys that operation fills. A failing
// operation returns its failure text instead, never a reply with `ok` false.
#include <cstdint>
#include <string>
#include <vector>

#include "json/tree.hpp"
#include "native/records/document_info.hpp"
#include "native/records/helper_response.hpp"
#include "platform/result.hpp"
#include "state/preset.hpp"

namespace native::engine_reply {

// "inspect-profile": a usable profile carries a null reason.
Result<json::Tree> inspect_profile(NativeProfile profile);
// "profile-paths"
Result<json::Tree> profile_paths(const std::vector<std::string>& paths);
// "settings", confirmed or cancelled
Result<json::Tree> settings(const state::PrintSummary& summary);
json::Tree settings_cancelled();
// "inspect"
Result<json::Tree> inspect(const DocumentInfo& document);
// "preview" and "thumbnail"
Result<json::Tree> written(const DocumentInfo& document, const std::string& output_path);
// "print": the spooler's job number rides along; the response record ignores it.
Result<json::Tree> print(const DocumentInfo& document, std::uint64_t spool_job_id);

}  // namespace native::engine_reply
