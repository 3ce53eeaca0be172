/*
 * Answers one request to the receiver: handle checks the authorization header, then picks the
 * answer by method and target. A job target is split into an operation id and a query, and the id
 * names both the journal record and the spooled artwork. An upload first passes the checks that
 * need only the request and its context, its checksum last; only then does it take the backend
 * lock and the journal lock for the replay check, the saved state and the write. The first check
 * that fails decides the status and text the client sees.
 */
#include "assistant/routes.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "assistant/http_response.hpp"
#include "assistant/preset_signature.hpp"
#include "assistant/received_jobs.hpp"
#include "platform/crypto_sha256.hpp"
#include "platform/file_read.hpp"
#include "state/ids.hpp"
#include "state/saved_state.hpp"

namespace assistant {

namespace {

constexpr std::string_view jobs_prefix = "/v1/jobs/";
// The id gets an extension to become a file name, so the longest journal name has 105 characters.
constexpr std::size_t operation_id_limit = 100;
constexpr double size_tolerance_mm = 0.5;

Answer error_answer(std::uint16_t status, std::string_view text) {
    return Answer{status, error_body(text)};
}

// The id becomes part of a path, so only ASCII letters, digits, '-' and '_' pass. An id such as
// "../x" or "a%20b" is refused before a path is built from it, and so is the empty id of a target
// that ends right after the prefix.
bool valid_operation_id(std::string_view id) {
    return !id.empty() && id.size() <= operation_id_limit &&
           std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
           });
}

// Exact, case-sensitive comparison; an empty list allows nothing.
bool allowed(const RequestContext& context, std::string_view preset_id) {
    return std::find(context.allowed_preset_ids.begin(), context.allowed_preset_ids.end(),
                     preset_id) != context.allowed_preset_ids.end();
}

// std::from_chars takes no leading plus, so one is removed here: "+1" reads as 1, while "++1"
// still leaves "+1", which does not parse.
std::string_view without_plus(std::string_view text) {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    return text;
}

// Absent or not an unsigned 32-bit decimal number: one copy.
std::uint32_t copies_of(const std::map<std::string, std::string>& query) {
    const auto found = query.find("copies");
    if (found == query.end())
        return 1;
    const std::string_view text = without_plus(found->second);
    std::uint32_t copies = 0;
    // from_chars stops at the first character it cannot use and still reports success, so the
    // comparison of `end` is what rejects "2x". A value too large, such as 4294967296, sets
    // `error`.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), copies);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return 1;
    return copies;
}

// Absent or unparsable: 0. Parsed without the locale, which the window sets.
double millimetres_of(const std::map<std::string, std::string>& query, const std::string& key) {
    const auto found = query.find(key);
    if (found == query.end())
        return 0;
    const std::string_view text = without_plus(found->second);
    double value = 0;
    // from_chars also reads "inf" and "nan", so the result need not be finite; sizes_match refuses
    // those values along with the 0 that stands for an absent one.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return 0;
    return value;
}

// Takes no lock and reads no saved state, so it can answer while a job holds the backend lock.
Answer health(const RequestContext& context) {
    return Answer{http_ok, json::Tree{{"app", "CORVANTA Print"},
                                      {"protocol", 1},
                                      {"serverId", context.server_id},
                                      {"version", context.app.version}}};
}

platform::Task<Answer> printers(const RequestContext& context) {
    // Held until the coroutine ends, so the state is loaded and turned into the answer under the
    // lock.
    const auto held = co_await context.app.backend_lock->wait();
    auto state = state::load_state(context.app.data_dir);
    if (!state)
        co_return error_answer(http_unavailable, state.error());
    json::Tree presets = json::Tree::array();
    for (const state::StoredPreset& stored : state->presets) {
        // An allowed preset whose settings are not ready is left out, because size_fits would
        // refuse every upload to it.
        if (allowed(context, stored.preset.id) && stored.preset.settings_ready)
            presets.push_back(json::to_tree(stored.preset));
    }
    co_return Answer{http_ok, json::Tree{{"presets", std::move(presets)}}};
}

platform::Task<Answer> job_status(const RequestContext& context,
                                  std::filesystem::path journal_path) {
    const auto held = co_await context.app.backend_lock->wait();
    const platform::FileContent content = platform::read_whole_file(journal_path);
    // A record that cannot be read and one that cannot be parsed both become a failed result, so
    // the client gets the same 404 for either.
    auto record = content.error_number == 0 ? json::parse_tree(content.bytes)
                                            : Result<json::Tree>(fail("unreadable"));
    if (!record)
        co_return error_answer(http_not_found, "Job not found");
    co_return Answer{http_ok, public_job(std::move(record).take(), context.run_id)};
}

constexpr std::string_view size_mismatch_text =
    "The artwork paper size does not match the selected configured preset";

// The summary is tested before it is dereferenced. A missing widthMm or heightMm reads as 0, which
// sizes_match refuses, so an upload without its size counts as a mismatch.
bool size_fits(const state::Preset& preset, const std::map<std::string, std::string>& query) {
    return preset.settings_ready && preset.summary &&
           sizes_match(millimetres_of(query, "widthMm"), millimetres_of(query, "heightMm"),
                       preset.summary->paper_width_mm, preset.summary->paper_height_mm);
}

// What the journal keeps of a new job. The clipping choice, the preset name and the preset
// signature are taken at the moment of the upload, so the record shows the preset as it was then.
json::Tree job_record(const RequestContext& context, const std::string& operation_id,
                      const state::StoredPreset& stored, const std::string& sha256,
                      const std::string& signature, const std::filesystem::path& spool_path) {
    return json::Tree{{"acceptMarginClipping", context.accept_margin_clipping},
                      {"createdAt", state::now_ms()},
                      {"file", spool_path.string()},
                      {"id", operation_id},
                      {"message", queued_message},
                      {"presetId", stored.preset.id},
                      {"presetName", stored.preset.name},
                      {"presetSignature", preset_signature(stored)},
                      {"sha256", sha256},
                      {"signature", signature},
                      {"status", "queued"}};
}

// The checks that need the journal, the saved state and the disk, under both locks.
platform::Task<Answer> store_upload(const RequestContext& context, const Request& request,
                                    const std::map<std::string, std::string>& query,
                                    const std::string& operation_id, const std::string& preset_id,
                                    const std::string& sha256, const std::string& extension,
                                    const std::filesystem::path& journal_path) {
    // Ties the job to its preset and its artwork: for preset "p1" it is "p1:1:" followed by the
    // checksum. It is both stored in the record and given to the replay check.
    const std::string signature = preset_id + ":1:" + sha256;
    const std::filesystem::path spool_path =
        context.app.data_dir / spool_folder / (operation_id + "." + extension);
    // The backend lock comes first and the journal lock second. Both live until the coroutine
    // ends, so no other holder can come between the replay check and the write.
    const auto held = co_await context.app.backend_lock->wait();
    auto lock_job = [data_dir = context.app.data_dir] { return journal_lock(data_dir); };
    auto lock = co_await platform::run_blocking(*context.app.runtime, std::move(lock_job));
    if (!lock)
        co_return error_answer(http_unavailable, lock.error());
    // Comes before the preset lookup, so a repeated upload gets its answer even if the preset has
    // since been deleted or changed its paper.
    if (auto replay = received_replay(journal_path, signature, context.run_id))
        co_return std::move(*replay);
    auto state = state::load_state(context.app.data_dir);
    if (!state)
        co_return error_answer(http_unavailable, state.error());
    // The allowed ids are fixed for the whole run while the saved state is loaded anew, so an
    // allowed preset may no longer be there.
    auto stored = state->preset(preset_id);
    if (!stored)
        co_return error_answer(http_bad_request, stored.error());
    if (!size_fits((*stored)->preset, query))
        co_return error_answer(http_bad_request, size_mismatch_text);
    const json::Tree record =
        job_record(context, operation_id, **stored, sha256, signature, spool_path);
    // Captures by reference: the record, the path and the request live in coroutine frames that
    // last until the co_await below has finished.
    auto persist_job = [&] {
        return persist_received(spool_path, request.body, journal_path, record, context.run_id);
    };
    auto answer = co_await platform::run_blocking(*context.app.runtime, std::move(persist_job));
    if (!answer)
        co_return error_answer(http_unavailable, answer.error());
    co_return std::move(answer).take();
}

// Checks in order of cost: the preset's permission, the copies and the first bytes of the body
// come before the whole body is hashed, and no lock is taken until the checksum matches.
platform::Task<Answer> upload(const RequestContext& context, const Request& request,
                              std::string_view query_text, std::string operation_id,
                              std::filesystem::path journal_path) {
    const auto query = query_parameters(query_text);
    const auto preset = query.find("presetId");
    const std::string preset_id = preset == query.end() ? std::string() : preset->second;
    if (!allowed(context, preset_id))
        co_return error_answer(http_forbidden,
                               "This printer preset is not allowed for remote jobs");
    // Both 0 and 2 are refused; an absent or unreadable value counts as 1 and passes.
    if (copies_of(query) != 1)
        co_return error_answer(http_bad_request,
                               "Send copies inside the artwork and use one driver copy");
    auto extension = artwork_extension(request.body);
    if (!extension)
        co_return error_answer(http_bad_request, extension.error());
    auto hash_job = [&body = request.body] { return platform::sha256_hex(body); };
    auto sha256 = co_await platform::run_blocking(*context.app.runtime, std::move(hash_job));
    const auto given = header(request, "x-artwork-sha256");
    // A failed hash, a missing header and a different checksum give one answer. The texts are
    // compared byte for byte, so the header must use the same letter case as sha256_hex.
    if (!sha256 || !given || *given != *sha256)
        co_return error_answer(http_bad_request, "Artwork checksum does not match");
    co_return co_await store_upload(context, request, query, operation_id, preset_id, *sha256,
                                    *extension, journal_path);
}

// For "/v1/jobs/a1?copies=1" the path is "/v1/jobs/a1", the id "a1" and the query "copies=1". The
// views point into the request's target, so the request must outlive this task.
platform::Task<Answer> jobs(const RequestContext& context, const Request& request) {
    const std::string_view target = request.target;
    const std::size_t question = target.find('?');
    const std::string_view path = target.substr(0, question);
    const std::string_view query =
        question == std::string_view::npos ? std::string_view{} : target.substr(question + 1);
    // Relies on handle having checked the prefix: the prefix holds no '?', so the path is at least
    // as long as it and substr cannot throw.
    const std::string operation_id(path.substr(jobs_prefix.size()));
    if (!valid_operation_id(operation_id))
        co_return error_answer(http_bad_request, "Invalid operation ID");
    std::filesystem::path journal_path =
        context.app.data_dir / journal_folder / (operation_id + ".json");
    if (request.method == "POST")
        co_return co_await upload(context, request, query, operation_id, std::move(journal_path));
    if (request.method == "GET")
        co_return co_await job_status(context, std::move(journal_path));
    co_return error_answer(http_bad_request, "Use POST to create a print job");
}

}  // namespace

// The result also becomes the spool file's extension. The length is tested before each comparison,
// because std::equal reads as many body bytes as the signature has; a short or empty body falls
// through to the error.
Result<std::string> artwork_extension(std::span<const std::uint8_t> body) {
    constexpr std::array<std::uint8_t, 5> pdf{'%', 'P', 'D', 'F', '-'};
    constexpr std::array<std::uint8_t, 8> png{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (body.size() >= pdf.size() && std::equal(pdf.begin(), pdf.end(), body.begin()))
        return std::string("pdf");
    if (body.size() >= png.size() && std::equal(png.begin(), png.end(), body.begin()))
        return std::string("png");
    return fail("Upload a PDF or PNG file");
}

// Both sides must match within the same orientation: 297 x 210 fits paper of 210 x 297 through the
// second pair. A width of 210.4 fits 210, but 210.5 does not, as the difference must stay below
// the tolerance.
bool sizes_match(double width, double height, double paper_width, double paper_height) {
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        return false;
    const auto near = [](double a, double b) { return std::fabs(a - b) < size_tolerance_mm; };
    return (near(width, paper_width) && near(height, paper_height)) ||
           (near(height, paper_width) && near(width, paper_height));
}

// Takes both arguments by value, so they live in this coroutine's frame while the tasks awaited
// below use them by reference.
platform::Task<Answer> handle(RequestContext context, Request request) {
    // Comes before any routing, so an unknown endpoint also answers 401 without the token.
    if (!authorized(header(request, "authorization"), context.token))
        co_return error_answer(http_unauthorized, pairing_required_text);
    // The whole target must match, so "/v1/printers?x=1" ends as an unknown endpoint.
    if (request.method == "GET" && request.target == "/v1/printers")
        co_return co_await printers(context);
    if (request.method == "GET" && request.target == "/v1/health")
        co_return health(context);
    if (request.target.size() >= jobs_prefix.size() && request.target.starts_with(jobs_prefix))
        co_return co_await jobs(context, request);
    co_return error_answer(http_not_found, "Unknown endpoint");
}

}  // namespace assistant
