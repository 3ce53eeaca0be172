/*
 * Declares in one table the commands the page can invoke: the name, the thread it runs on, the
 * arguments it takes and the function that carries it out. Small constexpr makers build the
 * Parameter entries, these are grouped into constant lists, and the rows refer to the lists.
 * CommandHandler finds a row with find_command, takes the arguments by the row's list and then
 * calls the body. A new command needs a row, a list if it takes arguments, and a name whose length
 * lies within the two bounds of the lookup.
 */
#include "main/command_table.hpp"

#include <array>
#include <utility>

#include "artwork/source_sizing_commands.hpp"
#include "artwork/test_artwork.hpp"
#include "automation/config.hpp"
#include "calibration/records.hpp"
#include "events_api/records.hpp"
#include "json/record.hpp"
#include "main/assistant_commands.hpp"
#include "main/commands/account_commands.hpp"
#include "main/commands/automation_commands.hpp"
#include "main/commands/booth_commands.hpp"
#include "main/commands/booth_magnet_commands.hpp"
#include "main/commands/booth_print_commands.hpp"
#include "main/commands/calibration_commands.hpp"
#include "main/commands/inspect_command.hpp"
#include "main/commands/live_events_commands.hpp"
#include "main/commands/live_events_preview_command.hpp"
#include "main/commands/live_events_sheet_commands.hpp"
#include "main/commands/live_events_start_command.hpp"
#include "main/commands/live_events_state_commands.hpp"
#include "main/commands/live_events_thumbnail_commands.hpp"
#include "main/commands/picker_commands.hpp"
#include "main/commands/preset_commands.hpp"
#include "main/commands/preview_commands.hpp"
#include "main/commands/print_command.hpp"
#include "main/commands/print_settings_command.hpp"
#include "main/commands/printer_list_command.hpp"
#include "main/commands/profile_commands.hpp"
#include "main/commands/saved_state_commands.hpp"
#include "main/commands/start_automation.hpp"
#include "main/commands/update_commands.hpp"
#include "state/preset.hpp"

namespace app {

namespace {

// The argument must read as its record.
template <class Record>
Status check_record(const json::Value& value) {
    // The record read here is dropped; only success or the error counts. Each instantiation serves
    // as a RecordCheck, so a Parameter can carry it for its own record type.
    auto read = json::from_value<Record>(value);
    if (!read)
        return fail(std::move(read).error());
    return {};
}

Status check_event_source(const json::Value& value) {
    // Reads through the codec itself with a default ReadContext, where check_record goes through
    // from_value. The value read is dropped here too.
    auto read = json::Codec<events_api::Source>::read(value, json::ReadContext{});
    if (!read)
        return fail(std::move(read).error());
    return {};
}

using K = ArgumentKind;
constexpr Presence optional = Presence::Optional;

// Makers that name no presence leave Parameter's own default in force, while those called
// optional_ set Presence::Optional. They are constexpr so that the lists built from them can be
// constants.
constexpr Parameter string(std::string_view key) {
    return {key, K::String};
}
constexpr Parameter optional_string(std::string_view key) {
    return {key, K::String, optional};
}
constexpr Parameter boolean(std::string_view key) {
    return {key, K::Boolean};
}
constexpr Parameter optional_boolean(std::string_view key) {
    return {key, K::Boolean, optional};
}
// Used for the Assistant's port alone, which assistant_start_command reads with
// get<std::uint16_t>, so 65535 is the largest value that fits.
constexpr Parameter u16(std::string_view key) {
    return {key, K::UnsignedInteger16};
}
constexpr Parameter u32(std::string_view key) {
    return {key, K::UnsignedInteger32};
}
constexpr Parameter optional_u32(std::string_view key) {
    return {key, K::UnsignedInteger32, optional};
}
constexpr Parameter unsigned_integer(std::string_view key) {
    return {key, K::UnsignedInteger};
}
constexpr Parameter optional_number(std::string_view key) {
    return {key, K::Number, optional};
}
constexpr Parameter strings(std::string_view key) {
    return {key, K::StringList};
}
constexpr Parameter optional_strings(std::string_view key) {
    return {key, K::StringList, optional};
}
constexpr Parameter unsigned_integers(std::string_view key) {
    return {key, K::UnsignedIntegerList};
}
constexpr Parameter values(std::string_view key) {
    return {key, K::ValueList};
}
// No check is attached to this kind, so the shape of the value is left to the command body:
// save_booth_library_command, for one, runs validate_library on its library argument before
// storing it.
constexpr Parameter value(std::string_view key) {
    return {key, K::Value};
}
constexpr Parameter optional_value(std::string_view key) {
    return {key, K::Value, optional};
}
// Presence::Required is written out because the check follows it by position. The kind is the same
// for all records; the check is what tells one record type from another.
constexpr Parameter record(std::string_view key, RecordCheck check) {
    return {key, K::Record, Presence::Required, check};
}
constexpr Parameter optional_record(std::string_view key, RecordCheck check) {
    return {key, K::Record, optional, check};
}
// Fixes the key and the check in one place, so the live event commands that take a source all name
// it and test it alike.
constexpr Parameter optional_source() {
    return {"source", K::Record, optional, check_event_source};
}

// Lists named after their keys are shared between rows. This one serves five commands, from
// select_preset to calibration_settings, so a parameter added here becomes an argument of all
// five; a command that needs more should get a list of its own.
constexpr auto preset_id = std::to_array<Parameter>({string("presetId")});
// Shared by inspect_document, preview_file and render_artwork_preview. Printing takes the same two
// keys but has its own list, because it accepts further options.
constexpr auto file_and_preset = std::to_array<Parameter>({string("filePath"), string("presetId")});
constexpr auto session_id = std::to_array<Parameter>({string("sessionId")});
constexpr auto event_id = std::to_array<Parameter>({string("eventId")});
// Starting the automation and saving its configuration take the same record, so a configuration
// that fails the check is refused by both with the same error.
constexpr auto config =
    std::to_array<Parameter>({record("config", check_record<automation::AutomationConfig>)});
constexpr auto source_only = std::to_array<Parameter>({optional_source()});

constexpr auto preset_form =
    std::to_array<Parameter>({record("preset", check_record<state::PresetInput>)});
// Only the file and the preset are required: {"filePath": "a.pdf", "presetId": "p1"} is a complete
// call. The strings are checked for type here and not for meaning, so whether the file or the
// preset exists is for the command to find out. A calibration, when given, must read as a Trial.
constexpr auto print_file = std::to_array<Parameter>(
    {string("filePath"), string("presetId"), optional_boolean("acceptMarginClipping"),
     optional_u32("copies"), optional_string("expectedPreset"),
     optional_record("calibration", check_record<calibration::Trial>)});
// Words such as mode here, or kind and unit in later lists, are declared as plain strings. The
// table holds no set of accepted words, so a new word needs a change in the command and none here.
constexpr auto artwork_source_prepare = std::to_array<Parameter>(
    {string("filePath"), optional_string("presetId"), string("mode"), optional_number("widthMm")});
constexpr auto artwork_source_info = std::to_array<Parameter>({string("filePath")});
constexpr auto get_test_artwork =
    std::to_array<Parameter>({string("kind"), optional_string("unit")});
constexpr auto calibration_confirm_driver_color =
    std::to_array<Parameter>({string("presetId"), boolean("disabled")});
constexpr auto calibration_begin =
    std::to_array<Parameter>({optional_string("presetId"), optional_string("printerId")});
constexpr auto calibration_save = std::to_array<Parameter>(
    {string("jobId"), string("name"), optional_boolean("acceptFutureClipping"),
     optional_string("updatePresetId")});
constexpr auto calibration_ruler = std::to_array<Parameter>({string("presetId"), string("unit")});
constexpr auto calibration_prepare =
    std::to_array<Parameter>({string("presetId"), string("filePath"),
                              record("adjustment", check_record<calibration::Adjustment>),
                              optional_string("expectedPreset")});

// The two lists are separate arguments, and no rule here ties their lengths. Indices [0, 2] with
// copies [1, 3] and indices [0, 2] with copies [1] both fit the declared kinds, so pairing them up
// is the command's task.
constexpr auto booth_check_print_budget = std::to_array<Parameter>(
    {string("sessionId"), unsigned_integers("indices"), unsigned_integers("copies")});
// The index must be given while copies may be left out; what a missing count means is settled in
// booth_print_command and not in the table.
constexpr auto booth_print =
    std::to_array<Parameter>({string("sessionId"), unsigned_integer("index"), string("presetId"),
                              optional_u32("copies"), optional_boolean("acceptMarginClipping")});
constexpr auto booth_magnet_queue =
    std::to_array<Parameter>({string("eventId"), optional_boolean("flush")});
constexpr auto booth_render = std::to_array<Parameter>({value("settings")});
constexpr auto save_booth_library = std::to_array<Parameter>({value("library")});
constexpr auto booth_template_exchange =
    std::to_array<Parameter>({string("action"), optional_value("template")});
// confirmed is required, so {"eventId": "e1"} is refused before the body runs. The table asks only
// for a boolean: a call with confirmed set to false still reaches the command, which has to look
// at the value.
constexpr auto booth_clear_responses =
    std::to_array<Parameter>({string("eventId"), boolean("confirmed")});
constexpr auto booth_ack_share = std::to_array<Parameter>({string("sessionId"), string("shareId")});
constexpr auto booth_share_artwork =
    std::to_array<Parameter>({string("sessionId"), unsigned_integer("index"), string("kind"),
                              string("service"), optional_string("recipient")});
constexpr auto booth_export_artwork =
    std::to_array<Parameter>({string("sessionId"), unsigned_integer("index"), string("kind")});
constexpr auto booth_import_media = std::to_array<Parameter>({string("kind")});
constexpr auto booth_composite = std::to_array<Parameter>({strings("photos"), values("stickers")});
constexpr auto booth_video =
    std::to_array<Parameter>({value("settings"), optional_value("guestData")});
constexpr auto booth_photos = std::to_array<Parameter>(
    {string("action"), u32("count"), optional_u32("countdown"), optional_value("captureSettings")});
constexpr auto booth_save_capture =
    std::to_array<Parameter>({string("eventId"), strings("frames"), optional_value("guestData")});
constexpr auto booth_read_cube = std::to_array<Parameter>({string("path")});

constexpr auto update_preferences = std::to_array<Parameter>({boolean("automatic")});

// The plural keys are additions and do not replace the singular ones: a call that gives presetIds
// or eventIds must still give presetId and eventId. simulate and includeExisting are required as
// well, so the page has to state both choices.
constexpr auto live_events_start = std::to_array<Parameter>(
    {string("eventId"), string("presetId"), boolean("simulate"), boolean("includeExisting"),
     optional_source(), optional_boolean("allowMarginClipping"), optional_string("previewId"),
     optional_strings("presetIds"), optional_strings("previewIds"), optional_strings("eventIds")});
// Here simulate may be left out, whereas live_events_start and live_events_thumbnail require it. A
// helper on the page that serves all three has to send it.
constexpr auto live_events_state =
    std::to_array<Parameter>({optional_source(), optional_boolean("simulate")});
// Names a preparation and no event, sheet, preset or count; those are arguments of
// live_events_prepare_sheet.
constexpr auto live_events_print_sheet =
    std::to_array<Parameter>({string("preparationId"), boolean("allowMarginClipping")});
constexpr auto live_events_prepare_sheet = std::to_array<Parameter>(
    {string("eventId"), string("sheetId"), string("presetId"), u32("copies"), optional_source()});
constexpr auto live_events_catalog_thumbnail =
    std::to_array<Parameter>({string("eventId"), string("sheetId"), optional_source()});
constexpr auto live_events_catalog =
    std::to_array<Parameter>({string("eventId"), optional_source()});
constexpr auto live_events_thumbnail =
    std::to_array<Parameter>({string("itemKey"), optional_source(), boolean("simulate")});
constexpr auto live_events_preview =
    std::to_array<Parameter>({string("eventId"), string("presetId"), optional_source()});

// assistant_start_command reads these four by key and C++ type. Renaming a key or changing a kind
// here without changing the command would make its reads fail.
constexpr auto assistant_start =
    std::to_array<Parameter>({u16("port"), boolean("allowLan"), strings("presetIds"),
                              optional_boolean("acceptMarginClipping")});

// With its one parameter optional, an empty argument object is a valid call for this list and for
// the next.
constexpr auto auth_sign_in = std::to_array<Parameter>({optional_boolean("manualBrowser")});
constexpr auto auth_session = std::to_array<Parameter>({optional_boolean("recheck")});

constexpr RunsOn task = RunsOn::Task;
constexpr RunsOn here = RunsOn::InvokingThread;

// The columns are name, thread, parameters, body for the invoking thread and body for a task. A
// task row puts nullptr in the fourth column and its function in the fifth; a row marked here
// fills the fourth and stops. The handler picks the body by the second column alone and does not
// test that it is set, so the two must agree: changing a command from here to task also means
// moving its function, with a task's signature, to the last column. Names must be unique, since
// the lookup stops at the first match.
const auto commands = std::to_array<Command>({
    // Application shell, colour profiles, calibration.
    {"get_printers", task, {}, nullptr, get_printers_command},
    {"get_app_state", task, {}, nullptr, get_app_state_command},
    {"save_preset", task, preset_form, nullptr, save_preset_command},
    {"select_preset", task, preset_id, nullptr, select_preset_command},
    {"delete_preset", task, preset_id, nullptr, delete_preset_command},
    {"open_print_settings", task, preset_id, nullptr, open_print_settings_command},
    {"pick_file", task, {}, nullptr, pick_file_command},
    {"inspect_document", task, file_and_preset, nullptr, inspect_document_command},
    {"preview_file", task, file_and_preset, nullptr, preview_file_command},
    {"print_file", task, print_file, nullptr, print_file_command},
    {"pick_folder", task, {}, nullptr, pick_folder_command},
    {"import_color_profile", task, {}, nullptr, import_color_profile_command},
    {"get_color_profiles", task, {}, nullptr, get_color_profiles_command},
    {"artwork_source_prepare", task, artwork_source_prepare, nullptr,
     artwork::artwork_source_prepare_command},
    {"artwork_source_info", task, artwork_source_info, nullptr,
     artwork::artwork_source_info_command},
    {"render_artwork_preview", task, file_and_preset, nullptr, render_artwork_preview_command},
    {"get_test_artwork", task, get_test_artwork, nullptr, artwork::get_test_artwork_command},
    {"calibration_confirm_driver_color", task, calibration_confirm_driver_color, nullptr,
     calibration_confirm_driver_color_command},
    {"calibration_discard", task, preset_id, nullptr, calibration_discard_command},
    {"calibration_settings", task, preset_id, nullptr, calibration_settings_command},
    {"calibration_begin", task, calibration_begin, nullptr, calibration_begin_command},
    {"calibration_save", task, calibration_save, nullptr, calibration_save_command},
    {"calibration_ruler", task, calibration_ruler, nullptr, calibration_ruler_command},
    {"calibration_prepare", task, calibration_prepare, nullptr, calibration_prepare_command},
    // Hot-folder automation.
    {"start_automation", task, config, nullptr, start_automation_command},
    {"save_automation_config", task, config, nullptr, save_automation_config_command},
    {"stop_automation", here, {}, stop_automation_command},
    {"get_automation_state", here, {}, get_automation_state_command},
    // Photo booth.
    {"booth_check_print_budget", task, booth_check_print_budget, nullptr,
     booth_check_print_budget_command},
    {"booth_reprint", task, session_id, nullptr, booth_reprint_command},
    {"booth_print", task, booth_print, nullptr, booth_print_command},
    {"booth_sessions", task, {}, nullptr, booth_sessions_command},
    {"booth_magnet_queue", task, booth_magnet_queue, nullptr, booth_magnet_queue_command},
    {"booth_accept_session", task, session_id, nullptr, booth_accept_session_command},
    {"booth_render", task, booth_render, nullptr, booth_render_command},
    {"save_booth_library", task, save_booth_library, nullptr, save_booth_library_command},
    {"booth_library", task, {}, nullptr, booth_library_command},
    {"booth_template_exchange", task, booth_template_exchange, nullptr,
     booth_template_exchange_command},
    {"booth_export_responses", task, event_id, nullptr, booth_export_responses_command},
    {"booth_clear_responses", task, booth_clear_responses, nullptr, booth_clear_responses_command},
    {"booth_ack_share", task, booth_ack_share, nullptr, booth_ack_share_command},
    {"booth_share_artwork", task, booth_share_artwork, nullptr, booth_share_artwork_command},
    {"booth_export_artwork", task, booth_export_artwork, nullptr, booth_export_artwork_command},
    {"booth_import_media", task, booth_import_media, nullptr, booth_import_media_command},
    {"booth_composite", task, booth_composite, nullptr, booth_composite_command},
    {"booth_video", task, booth_video, nullptr, booth_video_command},
    {"booth_cameras", task, {}, nullptr, booth_cameras_command},
    {"booth_photos", task, booth_photos, nullptr, booth_photos_command},
    {"booth_save_capture", task, booth_save_capture, nullptr, booth_save_capture_command},
    {"booth_read_cube", here, booth_read_cube, booth_read_cube_command},
    {"booth_capture_capabilities", here, {}, booth_capture_capabilities_command},
    // Updates.
    {"update_install", task, {}, nullptr, update_install_command},
    {"update_preferences", here, update_preferences, update_preferences_command},
    {"update_check", task, {}, nullptr, update_check_command},
    {"update_status", here, {}, update_status_command},
    // Live events.
    {"live_events_stop", here, {}, live_events_stop_command},
    {"live_events_start", task, live_events_start, nullptr, live_events_start_command},
    {"live_events_state", task, live_events_state, nullptr, live_events_state_command},
    {"live_events_print_sheet", task, live_events_print_sheet, nullptr,
     live_events_print_sheet_command},
    {"live_events_prepare_sheet", task, live_events_prepare_sheet, nullptr,
     live_events_prepare_sheet_command},
    {"live_events_catalog_thumbnail", task, live_events_catalog_thumbnail, nullptr,
     live_events_catalog_thumbnail_command},
    {"live_events_history", task, source_only, nullptr, live_events_history_command},
    {"live_events_catalog", task, live_events_catalog, nullptr, live_events_catalog_command},
    {"live_events_thumbnail", task, live_events_thumbnail, nullptr, live_events_thumbnail_command},
    {"live_events_preview", task, live_events_preview, nullptr, live_events_preview_command},
    {"live_events_list", task, source_only, nullptr, live_events_list_command},
    // Assistant.
    {"assistant_jobs", task, {}, nullptr, assistant_jobs_command},
    {"assistant_status", here, {}, assistant_status_command},
    {"assistant_start", task, assistant_start, nullptr, assistant_start_command},
    {"assistant_stop", here, {}, assistant_stop_command},
    // Account.
    {"auth_sign_out", task, {}, nullptr, auth_sign_out_command},
    {"auth_cancel", here, {}, auth_cancel_command},
    {"auth_sign_in", task, auth_sign_in, nullptr, auth_sign_in_command},
    {"auth_session", task, auth_session, nullptr, auth_session_command},
    {"auth_reopen_browser", here, {}, auth_reopen_browser_command},
    {"auth_pending_url", here, {}, auth_pending_url_command},
});

// Every command name is this long; any other length is unknown without comparing.
constexpr std::size_t kShortestName = 9;
// The bounds come from the table: pick_file has 9 characters, and calibration_confirm_driver_color
// has 11 + 1 + 7 + 1 + 6 + 1 + 5 = 32. A shorter or longer new name must move its bound, or the
// command is reported as not found although its row exists.
constexpr std::size_t kLongestName = 32;

}  // namespace

// The view covers an array that lasts until the program ends. Running tasks depend on this,
// because they keep a reference to their row and not a copy.
std::span<const Command> command_table() {
    return commands;
}

// Returns a pointer into the given table, valid as long as that table, or null for an unknown
// name. Names are compared byte for byte, so case matters: Print_file does not find print_file.
const Command* find_command(std::span<const Command> table, std::string_view name) {
    // The bounds are fixed by the built-in table but apply to whichever table is passed in. A row
    // called ping, with 4 characters, could not be found in a caller's own table.
    if (name.size() < kShortestName || name.size() > kLongestName)
        return nullptr;
    // A plain scan in table order, so the order of the rows affects neither the result nor the
    // grouping, provided that no name occurs twice. For example, print has 5 characters and never
    // gets here, while print_files has 11 and is compared with each row before null is returned.
    for (const Command& command : table) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

}  // namespace app
