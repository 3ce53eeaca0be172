/*
 * Handles manual printing of one event sheet and reads back the print history. A preview stores a
 * preparation in the shared live-events runtime and answers with its id; the print command must
 * bring that id back, and it re-checks account, preset and file bytes against the stored values
 * before anything is sent. Both steps hold the backend lock for their whole length and refuse to
 * run while watching is active. The print also takes the folder lease, then moves through the
 * journal in a fixed order: record the submission, call the helper, record the outcome,
 * acknowledge. File reads, hashing and the spool write run as blocking jobs off the coroutine.
 */
#include "main/commands/live_events_sheet_commands.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "live_events/folders.hpp"
#include "live_events/history.hpp"
#include "live_events/lease.hpp"
#include "live_events/sheet_cache.hpp"
#include "live_events/sheet_print.hpp"
#include "live_events/sheet_source.hpp"
#include "main/commands/command_reply.hpp"
#include "main/commands/helper_path.hpp"
#include "main/commands/live_events_commands.hpp"
#include "main/commands/print_bridge.hpp"
#include "main/commands/printer_readiness.hpp"
#include "main/commands/request_builder.hpp"
#include "native/thumbnail.hpp"
#include "platform/crypto_sha256.hpp"
#include "platform/file_folders.hpp"
#include "platform/file_read.hpp"
#include "platform/system_error.hpp"
#include "state/atomic_write.hpp"
#include "state/ids.hpp"
#include "state/saved_state.hpp"

namespace app {

namespace {

constexpr std::string_view watching_text =
    "Stop monitoring before manually printing an event sheet.";

// A blocking job's own answers, kept apart from the job failing by throwing.
struct FileDigest {
    // Holds the read error or the hex digest. The job's own failure travels in the outer result
    // that run_blocking gives, so the two never nest.
    Result<std::string> digest;
};

struct ReadSheet {
    // An empty file gives an engaged, empty string, so it stays distinct from a failed read.
    std::optional<std::string> bytes;  // none when the file could not be read
};

struct StoredHistory {
    Result<std::vector<live_events::PrintAttempt>> attempts;
};

// Loads the saved state afresh on each call, so edits made since the preview are seen. An
// unreadable state or an unknown id comes back as the error.
Result<state::StoredPreset> stored_preset(const std::filesystem::path& data_dir,
                                          std::string_view preset_id) {
    state::SavedState saved = TRY(state::load_state(data_dir));
    const state::StoredPreset* preset = TRY(saved.preset(preset_id));
    // Returns a copy, because the pointer leads into the local saved state, which ends with this
    // function.
    return *preset;
}

platform::Task<Result<std::string>> file_digest(platform::AsyncRuntime& runtime,
                                                std::filesystem::path file) {
    auto hashing = platform::run_blocking(runtime, [file = std::move(file)] {
        const platform::FileContent content = platform::read_whole_file(file);
        if (content.error_number != 0)
            return FileDigest{fail(platform::system_error_text(content.error_number))};
        return FileDigest{platform::sha256_hex(content.bytes)};
    });
    // Unwraps the outer result, the job itself; the inner one, with its read error or digest, is
    // passed on as it is.
    CO_TRY(answer, hashing);
    co_return std::move(answer->digest);
}

platform::Task<Result<ReadSheet>> read_sheet(platform::AsyncRuntime& runtime,
                                             std::filesystem::path file) {
    auto reading = platform::run_blocking(runtime, [file = std::move(file)] {
        platform::FileContent content = platform::read_whole_file(file);
        // Drops the error number on purpose of the return type: the caller sees no bytes and words
        // its own message.
        if (content.error_number != 0)
            return ReadSheet{};
        return ReadSheet{std::move(content.bytes)};
    });
    co_return co_await std::move(reading);
}

platform::Task<Status> write_spool_copy(platform::AsyncRuntime& runtime, std::filesystem::path path,
                                        std::string bytes) {
    auto writing =
        platform::run_blocking(runtime, [path = std::move(path), bytes = std::move(bytes)] {
            // The path and bytes were moved into the job, so it owns them and doesn't depend on
            // the caller's frame while it runs.
            return state::atomic_write(path, bytes);
        });
    co_return co_await std::move(writing);
}

// The live-printing folder of the preparation's account, the data folder without one.
std::filesystem::path printing_folder(const std::filesystem::path& data_dir,
                                      const std::optional<std::uint64_t>& account) {
    if (!account)
        return data_dir;
    // The flag is the simulate choice that the start command passes from its request. False means
    // manual prints and the history use the folder for real runs, not the simulated one.
    return live_events::watch_folder(live_events::account_folder(data_dir, *account), false);
}

// Compares fingerprints instead of fields. If either fingerprint can't be made, that error is
// returned and the print is refused as well.
Status same_preset(const state::StoredPreset& current, const state::StoredPreset& prepared) {
    const std::string now = TRY(live_events::preset_fingerprint(current));
    const std::string then = TRY(live_events::preset_fingerprint(prepared));
    if (now != then)
        return fail("Printer preset changed. Preview the sheet again.");
    return {};
}

// Runs every check and the rendering first and stores the preparation last, so a failure at any
// step leaves an earlier preparation in place. The ids and the copy count are checked before the
// lock is awaited, which lets bad input fail without queueing.
platform::Task<Result<live_events::PreparedSheet>> prepare_sheet(CommandContext context,
                                                                 Arguments arguments) {
    std::string event_id = arguments.value("eventId").get<std::string>();
    std::string sheet_id = arguments.value("sheetId").get<std::string>();
    const auto copies = arguments.value("copies").get<std::uint32_t>();
    if (Status valid = state::validate_id(event_id); !valid)
        co_return fail(std::move(valid).error());
    if (Status valid = state::validate_id(sheet_id); !valid)
        co_return fail(std::move(valid).error());
    // Both ends are allowed: 1 and 99 pass, 0 and 100 are refused.
    if (copies < 1 || copies > 99)
        co_return fail("Choose 1\u201399 copies.");

    const Backend& backend = *context.backend;
    // Taken before the running check. The start command holds the same lock while it starts a
    // watcher, so watching can't begin between this check and the end of the preview.
    const platform::AsyncLock::Guard held = co_await backend.backend_lock->wait();
    if (backend.live_events_runtime->running())
        co_return fail(std::string(watching_text));
    Result<state::StoredPreset> preset =
        stored_preset(backend.data_dir, arguments.value("presetId").get<std::string>());
    if (!preset)
        co_return fail(std::move(preset).error());
    auto connecting = live_events::Connection::local(*context.runtime, backend.auth_state->runtime,
                                                     source_of(arguments));
    CO_TRY(connection, connecting);
    auto fetching = live_events::catalog_source(*context.runtime, backend.data_dir, *connection,
                                                event_id, sheet_id);
    CO_TRY(sheet, fetching);
    const native::Bridge bridge = print_bridge(context);
    auto finding = native::printer(bridge, preset->preset.printer_id);
    CO_TRY(printer, finding);
    // The preset is passed by reference here and moved into the preparation further down, so it
    // must stay intact until then.
    Result<native::HelperRequest> request =
        request_for(backend.data_dir, *preset, *printer, sheet->file, true);
    if (!request)
        co_return fail(std::move(request).error());
    Result<std::filesystem::path> program = helper_path();
    if (!program)
        co_return fail(std::move(program).error());
    // One helper call gives both the picture for the user and the document facts that the page-fit
    // check relies on at print time.
    auto rendering = native::thumbnail_mode(bridge, std::move(*program), backend.data_dir,
                                            std::move(*request), "thumbnail");
    CO_TRY(preview, rendering);
    std::string id = state::unique_id("sheet-print");
    // This digest is what the print step compares with the file's bytes, tying the later print to
    // the previewed content.
    auto hashing = file_digest(*context.runtime, sheet->file);
    CO_TRY(digest, hashing);

    // The id, sheet and document are copied in, because the answer below still needs them and
    // moves them out. The preset, event id and digest have no later use and are moved. The account
    // and source are kept so that the print can reopen the same connection and notice a change of
    // account.
    backend.live_events_runtime->replace_preparation({.account = connection->account,
                                                      .preset = std::move(*preset),
                                                      .document = preview->document,
                                                      .id = id,
                                                      .event_id = std::move(event_id),
                                                      .sheet = sheet->sheet,
                                                      .file_path = sheet->file,
                                                      .digest = std::move(*digest),
                                                      .copies = copies,
                                                      .source = connection->source});
    co_return live_events::PreparedSheet{.id = std::move(id),
                                         .sheet = std::move(sheet->sheet),
                                         .png = std::move(preview->png),
                                         .document = std::move(preview->document)};
}

// The journal part and the submission, under the lease of the live-printing folder.
platform::Task<Result<live_events::PrintAttempt>> print_prepared(
    CommandContext context, live_events::SheetPreparation preparation,
    live_events::Connection connection, state::StoredPreset current, bool allow_clipping) {
    const Backend& backend = *context.backend;
    const std::filesystem::path folder = printing_folder(backend.data_dir, preparation.account);
    if (Status created = platform::create_folders(folder); !created)
        co_return fail(std::move(created).error());
    // Must come before the journal is loaded and lives until this coroutine ends, so the load, the
    // changes and every save happen under one lease.
    Result<platform::FileInstanceLock> lease = live_events::lease(folder);
    if (!lease)
        co_return fail(std::move(lease).error());
    Result<live_events::Journal> journal = live_events::Journal::load(folder);
    if (!journal)
        co_return fail(std::move(journal).error());
    // Makes a repeated request harmless to the paper: the preparation isn't cleared after
    // printing, so a second call with the same id reaches this point and gets the recorded attempt
    // back in place of another print.
    if (auto recorded = live_events::recorded_attempt(*journal, preparation.id))
        co_return std::move(*recorded);

    const native::DocumentInfo& document = preparation.document;
    // The fit is optional, and comparing it with true makes an unknown fit count as not fitting.
    // The facts come from the preview; the sheet isn't inspected again here.
    if (Status fit = live_events::check_page_fit(document.fits == true, document.requires_clipping,
                                                 allow_clipping);
        !fit)
        co_return fail(std::move(fit).error());
    auto reading = read_sheet(*context.runtime, preparation.file_path);
    CO_TRY(read, reading);
    // Any read failure ends up here, not just a file that is gone.
    if (!read->bytes)
        co_return fail("Prepared sheet is missing. Preview again.");
    const std::string key = live_events::key(preparation.event_id, preparation.sheet.id);
    // Hashes the bytes held in memory, the same ones that are written to the spool below. If even
    // one byte differs from the previewed file, the digest differs and the print is refused.
    const std::string digest = platform::sha256_hex(*read->bytes);
    if (digest != preparation.digest)
        co_return fail("Prepared sheet changed. Preview it again before printing.");
    // Matching the preview isn't enough: the digest must also agree with what the journal holds
    // for this event and sheet.
    if (Status same = live_events::check_download_digest(*journal, key, digest); !same)
        co_return fail(std::move(same).error());

    const native::Bridge bridge = print_bridge(context);
    // Looked up again, since the printer's state may have changed after the preview.
    auto finding = native::printer(bridge, current.preset.printer_id);
    CO_TRY(printer, finding);
    if (Status ready = printer_can_submit(*printer); !ready)
        co_return fail(std::move(ready).error());
    // The helper is pointed at this copy, not at the previewed path, so a later change to that
    // file can't alter what gets printed.
    const std::filesystem::path spool =
        folder / live_events::spool_folder_name /
        live_events::sheet_file_name(key, preparation.sheet.file_name);
    // Moves the bytes away, so the digest has to be computed before this line.
    auto spooling = write_spool_copy(*context.runtime, spool, std::move(*read->bytes));
    CO_TRY(spooled, spooling);
    Result<native::HelperRequest> request =
        request_for(backend.data_dir, current, *printer, spool, true);
    if (!request)
        co_return fail(std::move(request).error());
    // The builder isn't given the copy count or the clipping choice, so both must be set before
    // the request is moved into the helper call.
    request->copies = preparation.copies;
    request->accept_margin_clipping = allow_clipping;
    Result<std::filesystem::path> program = helper_path();
    if (!program)
        co_return fail(std::move(program).error());

    // Recorded ahead of the helper call, so the journal knows of the attempt before any paper can
    // move. The other order would leave a print without an entry if the program stopped in
    // between. The result is the attempt's index in the journal's list.
    Result<std::size_t> attempt = live_events::record_sheet_submission(
        platform::system_file_system(), *journal, folder, preparation, current);
    if (!attempt)
        co_return fail(std::move(attempt).error());
    auto printing = native::invoke(bridge, std::move(*program), "print", std::move(*request));
    // Kept as a result and not unwrapped with an early return, because a failed call must still
    // reach the outcome record below.
    Result<native::HelperResponse> response = co_await std::move(printing);
    // All three must hold: a response that says both submitted and cancelled counts as not
    // submitted, and so does a failed call.
    const bool submitted = response && response->submitted && !response->cancelled;
    if (Status saved =
            live_events::record_sheet_outcome(platform::system_file_system(), *journal, folder,
                                              *attempt, preparation, current, submitted);
        !saved)
        co_return fail(std::move(saved).error());

    // A sheet that wasn't submitted is never acknowledged.
    if (submitted) {
        auto acknowledging =
            connection.acknowledge(*context.runtime, preparation.event_id, preparation.sheet.id);
        // A failed acknowledgement leaves the attempt unacknowledged; a later watch sends it.
        if (Status acknowledged = co_await std::move(acknowledging); acknowledged) {
            // Marked after the service has accepted the acknowledgement, and then saved, since the
            // mark alone changes just the journal in memory.
            live_events::mark_sheet_acknowledged(*journal, *attempt);
            if (Status saved = journal->save(folder); !saved)
                co_return fail(std::move(saved).error());
        }
    }
    // Published once the journal has its final content, for failed prints too.
    backend.live_events_runtime->publish(*journal, std::nullopt);
    // A print that the helper refused still returns as a normal reply; the attempt itself tells
    // how it went.
    co_return journal->attempts.at(*attempt);
}

// Checks that the stored preparation still matches the present account and preset, then hands over
// to print_prepared. The lock guard lives in this frame, so it covers the whole print.
platform::Task<Result<live_events::PrintAttempt>> print_sheet(CommandContext context,
                                                              Arguments arguments) {
    const std::string preparation_id = arguments.value("preparationId").get<std::string>();
    if (Status valid = state::validate_id(preparation_id); !valid)
        co_return fail(std::move(valid).error());
    const Backend& backend = *context.backend;
    const platform::AsyncLock::Guard held = co_await backend.backend_lock->wait();
    const std::shared_ptr<live_events::Runtime> runtime = backend.live_events_runtime;
    if (runtime->running())
        co_return fail(std::string(watching_text));
    // The runtime hands back at most one preparation. After previewing sheet A and then sheet B, a
    // print request with A's id no longer matches and is refused.
    std::optional<live_events::SheetPreparation> preparation = runtime->preparation();
    if (!preparation || preparation->id != preparation_id)
        co_return fail("Preview the sheet with your chosen preset and copies first.");

    // The source comes from the preparation, not from the arguments, so the print can't be
    // directed at another source than the preview.
    auto connecting = live_events::Connection::open(*context.runtime, backend.auth_state->runtime,
                                                    preparation->source);
    CO_TRY(connection, connecting);
    if (connection->account != preparation->account)
        co_return fail("Account changed. Preview the sheet again.");
    // Read again by id and compared below, so a preset that was edited or removed since the
    // preview stops the print.
    Result<state::StoredPreset> current =
        stored_preset(backend.data_dir, preparation->preset.preset.id);
    if (!current)
        co_return fail(std::move(current).error());
    if (Status same = same_preset(*current, preparation->preset); !same)
        co_return fail(std::move(same).error());
    auto printing =
        print_prepared(context, std::move(*preparation), std::move(*connection),
                       std::move(*current), arguments.value("allowMarginClipping").get<bool>());
    co_return co_await std::move(printing);
}

}  // namespace

platform::Task<CommandReply> live_events_prepare_sheet_command(CommandContext context,
                                                               Arguments arguments) {
    auto preparing = prepare_sheet(std::move(context), std::move(arguments));
    co_return command_reply(co_await std::move(preparing));
}

platform::Task<CommandReply> live_events_print_sheet_command(CommandContext context,
                                                             Arguments arguments) {
    auto printing = print_sheet(std::move(context), std::move(arguments));
    co_return command_reply(co_await std::move(printing));
}

// Answers from the runtime's published attempts when they apply to this connection, and otherwise
// reads the stored ones. It doesn't take the backend lock, so it needn't wait for a running print.
platform::Task<CommandReply> live_events_history_command(CommandContext context,
                                                         Arguments arguments) {
    auto connecting = live_events::Connection::local(
        *context.runtime, context.backend->auth_state->runtime, source_of(arguments));
    CO_TRY(connection, connecting);
    const live_events::View view = context.backend->live_events_runtime->view();
    if (auto published = live_events::published_attempts(view, *connection))
        co_return command_reply(
            Result<std::vector<live_events::PrintAttempt>>(std::move(*published)));
    // The same folder choice as in print_prepared, so manual prints appear in this history.
    const std::filesystem::path folder =
        printing_folder(context.backend->data_dir, connection->account);
    auto reading = platform::run_blocking(
        *context.runtime, [folder] { return StoredHistory{live_events::stored_attempts(folder)}; });
    CO_TRY(stored, reading);
    // Passes on the list or the load error; a failure of the job itself has already returned
    // above.
    co_return command_reply(std::move(stored->attempts));
}

}  // namespace app
