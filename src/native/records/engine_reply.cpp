/*
 * Builds the success reply of each engine operation as a JSON tree. Each builder starts from ok()
 * and adds its own keys, whose names must match the field table of HelperResponse for the caller
 * to read them back. Records pass through tree(), and a failure there leaves the builder early, so
 * no half-filled reply gets out.
 */
#include "native/records/engine_reply.hpp"

#include "native/records/unicode_check.hpp"

namespace native::engine_reply {
namespace {

// Through text, so that a text that is not valid UTF-8 fails here instead of inside the tree.
template <class T>
Result<json::Tree> tree(const T& value) {
    return json::parse_tree(json::to_compact(value));
}

json::Tree ok() {
    json::Tree reply = json::Tree::object();
    reply["ok"] = true;
    return reply;
}

}  // namespace

Result<json::Tree> inspect_profile(NativeProfile profile) {
    // The profile was taken by value, so dropping the reason changes only this copy.
    if (profile.usable_for_printing)
        profile.incompatibility_reason.reset();
    json::Tree reply = ok();
    reply["profile"] = TRY(tree(profile));
    return reply;
}

Result<json::Tree> profile_paths(const std::vector<std::string>& paths) {
    json::Tree reply = ok();
    reply["profilePaths"] = TRY(tree(paths));
    return reply;
}

Result<json::Tree> settings(const state::PrintSummary& summary) {
    json::Tree reply = ok();
    reply["summary"] = TRY(tree(summary));
    return reply;
}

// Returns a plain tree, not a Result: it adds no outside text, so there is no encoding that could
// fail.
json::Tree settings_cancelled() {
    json::Tree reply = ok();
    reply["cancelled"] = true;
    return reply;
}

Result<json::Tree> inspect(const DocumentInfo& document) {
    json::Tree reply = ok();
    reply["document"] = TRY(tree(document));
    return reply;
}

Result<json::Tree> written(const DocumentInfo& document, const std::string& output_path) {
    // The path is put into the tree directly, without the text round trip of tree(), so its
    // encoding has to be checked here.
    TRY(require_utf8("outputPath", output_path));
    json::Tree reply = TRY(inspect(document));
    reply["outputPath"] = output_path;
    return reply;
}

Result<json::Tree> print(const DocumentInfo& document, std::uint64_t spool_job_id) {
    json::Tree reply = TRY(inspect(document));
    // HelperResponse reads a missing `submitted` as false, so only this reply needs to set it.
    reply["submitted"] = true;
    reply["spoolJobId"] = spool_job_id;
    return reply;
}

}  // namespace native::engine_reply
