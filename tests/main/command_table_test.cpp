// The command table as the front end meets it, through the test host: which names exist, the
// argument texts, and what every command answers while its subsystem is not in this build.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/test_host.hpp"

namespace {

using testing_support::TempDir;
using testing_support::TestHost;

// Sends request lines to the test host and compares the JSON line that comes back for each. Every
// test fills a list of Case rows and hands it to expect_answers, which plays them in order against
// one host, so rows of a test share that host and its data folder. The small text builders compose
// the expected errors, so that a row states only the key, the command and the reason. Where the
// real answer depends on the machine or on saved state, a row holds kAnswered, and the answer is
// then checked only for what it must not be.
struct Case {
    std::string request;  // one line of the test host's protocol
    std::string answer;   // kAnswered: any answer of the command itself
};

// The command is built: whatever it answers, it is neither an argument error nor "not available".
const std::string kAnswered = "(answered by the command)";

// Each test gets its own fixture and so its own home folder; nothing that one test saves there is
// seen by the next.
class CommandTableTest : public ::testing::Test {
  protected:
    void expect_answers(const std::vector<Case>& cases) {
        // One host serves all rows. What a row changes, in memory or under the data folder, is
        // still there for the rows after it, so the order of rows can matter.
        TestHost host({"--data-dir", (home.path() / "data").string()}, home.path());
        for (const Case& row : cases) {
            const std::string answer = host.request(row.request);
            // A request gets exactly one answer line, read before the next request is sent; the
            // row's text is therefore one complete line without a line break inside.
            if (row.answer == kAnswered) {
                // Needed beside the two searches below: an empty string contains neither phrase
                // and would pass both of them.
                EXPECT_FALSE(answer.empty()) << row.request;
                EXPECT_EQ(answer.find("not available in this build yet"), std::string::npos)
                    << answer;
                EXPECT_EQ(answer.find("invalid args"), std::string::npos) << answer;
            } else {
                // The whole line is compared, including key order, spacing and escapes, so a
                // change of wording in an error text shows up here.
                EXPECT_EQ(answer, row.answer) << row.request;
            }
        }
        // The host must also end with status 0, so a failure after the last answer still fails the
        // test.
        EXPECT_EQ(host.wait(), 0);
    }

    TempDir home;
};

// The name is put into the JSON text as it is, without escaping. That works for the names used
// here, which hold no quotation mark, backslash or control character; another kind of name would
// need its escaped form.
std::string not_found(const std::string& name) {
    return R"({"error":"Command )" + name + R"( not found"})";
}

// A name matches only as a whole and exactly: other case, a leading or trailing space, a shortened
// name such as "pick_fil" and a lengthened one such as "pick_files" are all unknown. The answer
// repeats the name just as it was sent, spaces included, and an empty name leaves two spaces in a
// row in the text. Arguments play no part, as an unknown name is answered the same way with or
// without them.
TEST_F(CommandTableTest, UnknownNamesAreNotFoundAsInvoked) {
    expect_answers({
        {R"({"cmd":"Select_preset","args":{"presetId":"p"}})", not_found("Select_preset")},
        {R"({"cmd":"select_preset ","args":{"presetId":"p"}})", not_found("select_preset ")},
        {R"({"cmd":" select_preset"})", not_found(" select_preset")},
        {R"({"cmd":"SELECT_PRESET"})", not_found("SELECT_PRESET")},
        {R"({"cmd":"select"})", not_found("select")},
        {R"({"cmd":"pick_fil"})", not_found("pick_fil")},
        {R"({"cmd":"pick_files"})", not_found("pick_files")},
        {R"({"cmd":"calibration_confirm_driver_colors"})",
         not_found("calibration_confirm_driver_colors")},
        {R"({"cmd":""})", not_found("")},
        {R"({"cmd":"get_app_state.json"})", not_found("get_app_state.json")},
    });
}

// The reason must already be escaped for JSON, since it is placed inside a string literal
// unchanged. That is why callers write \" within raw strings: the backslash has to appear in the
// expected line.
std::string invalid(const std::string& key, const std::string& command, const std::string& reason) {
    return R"({"error":"invalid args `)" + key + "` for command `" + command + "`: " + reason +
           R"("})";
}

// The command appears twice in the result, once in the common frame and once in the reason: for
// presetId and select_preset the text is "invalid args `presetId` for command `select_preset`:
// command select_preset missing required key presetId".
std::string missing(const std::string& key, const std::string& command) {
    return invalid(key, command, "command " + command + " missing required key " + key);
}

// A required key counts as missing whether "args" is absent, an empty object, or not an object at
// all, as with [] and "p". Keys are compared with their case, so "presetid" does not stand in for
// "presetId". Keys that are present do not hide a missing one: assistant_start with port and
// presetIds is still refused for allowLan.
TEST_F(CommandTableTest, MissingArgumentsNameTheFirstKeyInDeclaredOrder) {
    expect_answers({
        {R"({"cmd":"select_preset"})", missing("presetId", "select_preset")},
        {R"({"cmd":"select_preset","args":{}})", missing("presetId", "select_preset")},
        {R"({"cmd":"select_preset","args":{"presetid":"p"}})",
         missing("presetId", "select_preset")},
        {R"({"cmd":"print_file","args":{"presetId":"p"}})", missing("filePath", "print_file")},
        {R"({"cmd":"print_file","args":{"filePath":"/a.pdf"}})", missing("presetId", "print_file")},
        {R"({"cmd":"assistant_start","args":{"port":8080,"presetIds":[]}})",
         missing("allowLan", "assistant_start")},
        {R"({"cmd":"live_events_start","args":{"eventId":"e","presetId":"p","simulate":true}})",
         missing("includeExisting", "live_events_start")},
        {R"({"cmd":"calibration_prepare","args":{"presetId":"p","filePath":"/a.pdf"}})",
         missing("adjustment", "calibration_prepare")},
        {R"({"cmd":"booth_photos","args":{"action":"take"}})", missing("count", "booth_photos")},
        {R"({"cmd":"live_events_prepare_sheet","args":{"eventId":"e","sheetId":"s","presetId":"p"}})",
         missing("copies", "live_events_prepare_sheet")},
        {R"({"cmd":"select_preset","args":[]})", missing("presetId", "select_preset")},
        {R"({"cmd":"select_preset","args":"p"})", missing("presetId", "select_preset")},
    });
}

// Arguments are read in turn and the first one that does not fit ends the reading. In the
// print_file row with "acceptMarginClipping":"yes" and "copies":-1 both are wrong, but the answer
// names only the first. The texts make a distinction: "invalid type" when the kind of JSON value
// is wrong, "invalid value" when the kind fits but the number is out of range. So 2.5 and 3.0 are
// wrong types for a u32, while -1 and 4294967296, one above the largest u32, are wrong values.
TEST_F(CommandTableTest, WrongKindsAnswerTheReadersDescription) {
    // Some rows get past the reader on purpose, to mark its limits. A struct may be sent as an
    // array of its fields in order, so the five-element config is read and then fails on its
    // folder, which relies on "/in" not existing on the machine; an empty array fails on its
    // length instead. A null "flush" counts as absent and the queue answers normally, but a null
    // for the required "settings" is refused. The session ID "s" is a proper string, so its error
    // comes from the command itself.
    expect_answers({
        {R"({"cmd":"select_preset","args":{"presetId":5}})",
         invalid("presetId", "select_preset", "invalid type: integer `5`, expected a string")},
        {R"({"cmd":"select_preset","args":{"presetId":null}})",
         invalid("presetId", "select_preset", "invalid type: null, expected a string")},
        {R"({"cmd":"print_file","args":{"filePath":"/a.pdf","presetId":"p","copies":-1}})",
         invalid("copies", "print_file", "invalid value: integer `-1`, expected u32")},
        {R"({"cmd":"print_file","args":{"filePath":"/a.pdf","presetId":"p","copies":2.5}})",
         invalid("copies", "print_file", "invalid type: floating point `2.5`, expected u32")},
        {R"({"cmd":"print_file","args":{"filePath":"/a.pdf","presetId":"p","copies":3.0}})",
         invalid("copies", "print_file", "invalid type: floating point `3.0`, expected u32")},
        {R"({"cmd":"print_file","args":{"filePath":"/a.pdf","presetId":"p","copies":4294967296}})",
         invalid("copies", "print_file", "invalid value: integer `4294967296`, expected u32")},
        {R"({"cmd":"print_file","args":{"filePath":"/a.pdf","presetId":"p","acceptMarginClipping":"yes","copies":-1}})",
         invalid("acceptMarginClipping", "print_file",
                 R"(invalid type: string \"yes\", expected a boolean)")},
        {R"({"cmd":"print_file","args":{"filePath":"/a.pdf","presetId":"p","calibration":5}})",
         invalid("calibration", "print_file", "invalid type: integer `5`, expected struct Trial")},
        {R"({"cmd":"print_file","args":{"filePath":"/a.pdf","presetId":"p","calibration":["x"]}})",
         invalid("calibration", "print_file",
                 R"(invalid type: string \"x\", expected struct Adjustment)")},
        {R"({"cmd":"save_preset","args":{"preset":"x"}})",
         invalid("preset", "save_preset",
                 R"(invalid type: string \"x\", expected struct PresetInput)")},
        {R"({"cmd":"calibration_prepare","args":{"presetId":"p","filePath":"/a.pdf","adjustment":true}})",
         invalid("adjustment", "calibration_prepare",
                 "invalid type: boolean `true`, expected struct Adjustment")},
        {R"({"cmd":"start_automation","args":{"config":["p",[],"/in","/sent",false]}})",
         R"x({"error":"Folder is unavailable: No such file or directory (os error 2)"})x"},
        {R"({"cmd":"start_automation","args":{"config":[]}})",
         invalid("config", "start_automation",
                 "invalid length 0, expected struct AutomationConfig with 5 elements")},
        {R"({"cmd":"save_automation_config","args":{"config":{"presetId":"p"}}})",
         invalid("config", "save_automation_config", "missing field `incomingFolder`")},
        {R"({"cmd":"start_automation","args":{"config":"x"}})",
         invalid("config", "start_automation",
                 R"(invalid type: string \"x\", expected struct AutomationConfig)")},
        {R"({"cmd":"assistant_start","args":{"port":70000,"allowLan":true,"presetIds":[]}})",
         invalid("port", "assistant_start", "invalid value: integer `70000`, expected u16")},
        {R"({"cmd":"assistant_start","args":{"port":8080,"allowLan":true,"presetIds":["a",1]}})",
         invalid("presetIds", "assistant_start", "invalid type: integer `1`, expected a string")},
        {R"({"cmd":"assistant_start","args":{"port":8080,"allowLan":true,"presetIds":"a"}})",
         invalid("presetIds", "assistant_start",
                 R"(invalid type: string \"a\", expected a sequence)")},
        {R"({"cmd":"calibration_confirm_driver_color","args":{"presetId":"p","disabled":"true"}})",
         invalid("disabled", "calibration_confirm_driver_color",
                 R"(invalid type: string \"true\", expected a boolean)")},
        {R"({"cmd":"artwork_source_prepare","args":{"filePath":"/a.pdf","mode":"width","widthMm":"10"}})",
         invalid("widthMm", "artwork_source_prepare",
                 R"(invalid type: string \"10\", expected f64)")},
        {R"({"cmd":"booth_render","args":{"settings":null}})",
         invalid("settings", "booth_render", "invalid type: null, expected any valid JSON value")},
        {R"({"cmd":"booth_check_print_budget","args":{"sessionId":"s","indices":[1,-2],"copies":[]}})",
         invalid("indices", "booth_check_print_budget",
                 "invalid value: integer `-2`, expected u64")},
        {R"({"cmd":"booth_magnet_queue","args":{"eventId":"e","flush":"yes"}})",
         invalid("flush", "booth_magnet_queue",
                 R"(invalid type: string \"yes\", expected a boolean)")},
        {R"({"cmd":"booth_magnet_queue","args":{"eventId":"e","flush":null}})",
         R"({"ok":{"capacity":null,"jobs":[],"pending":0}})"},
        {R"({"cmd":"booth_accept_session","args":{"sessionId":"s"}})",
         R"({"error":"Invalid session ID"})"},
        {R"({"cmd":"booth_accept_session","args":{"sessionId":1}})",
         invalid("sessionId", "booth_accept_session",
                 "invalid type: integer `1`, expected a string")},
        {R"({"cmd":"booth_composite","args":{"photos":[],"stickers":{}}})",
         invalid("stickers", "booth_composite", "invalid type: map, expected a sequence")},
        {R"({"cmd":"live_events_list","args":{"source":"Corvanta"}})",
         invalid("source", "live_events_list",
                 "unknown variant `Corvanta`, expected `corvanta` or `emulator`")},
        {R"({"cmd":"live_events_state","args":{"source":1}})",
         invalid("source", "live_events_state", "invalid type: integer `1`, expected enum Source")},
    });
}

// Unlike the argument errors, this text is a sentence with a full stop at its end, and
// expect_answers looks for its middle part to tell that a command is not built. The two texts must
// change together, or that search would no longer find anything.
std::string unavailable(const std::string& name) {
    return R"({"error":")" + name + R"( is not available in this build yet."})";
}

// Each command with the least arguments it accepts; a command of a subsystem not in this build then
// answers that it is not available yet.
TEST_F(CommandTableTest, EveryCommandTakesItsArgumentsThenAnswers) {
    // Pairs of a command name and its arguments as JSON text. The arguments must be valid and
    // complete, because an argument error would come before the answer that the row is meant to
    // see. Values such as "p" or "/a.pdf" only have to be of the right kind; a command may well
    // answer that there is no such preset or file, and that counts as answered.
    const std::vector<std::pair<std::string, std::string>> commands{
        {"get_printers", "{}"},
        {"get_app_state", "{}"},
        {"save_preset",
         R"({"preset":{"name":"Glossy","printerId":"windows:ab","scalePercent":100,"offsetXMm":0,"offsetYMm":0}})"},
        {"select_preset", R"({"presetId":"p"})"},
        {"delete_preset", R"({"presetId":"p"})"},
        {"open_print_settings", R"({"presetId":"p"})"},
        {"pick_file", "{}"},
        {"inspect_document", R"({"filePath":"/a.pdf","presetId":"p"})"},
        {"preview_file", R"({"filePath":"/a.pdf","presetId":"p"})"},
        {"print_file", R"({"filePath":"/a.pdf","presetId":"p"})"},
        {"pick_folder", "{}"},
        {"import_color_profile", "{}"},
        {"get_color_profiles", "{}"},
        {"artwork_source_prepare", R"({"filePath":"/a.pdf","mode":"width"})"},
        {"artwork_source_info", R"({"filePath":"/a.pdf"})"},
        {"render_artwork_preview", R"({"filePath":"/a.pdf","presetId":"p"})"},
        {"get_test_artwork", R"({"kind":"color"})"},
        {"calibration_confirm_driver_color", R"({"presetId":"p","disabled":true})"},
        {"calibration_discard", R"({"presetId":"p"})"},
        {"calibration_settings", R"({"presetId":"p"})"},
        {"calibration_begin", "{}"},
        {"calibration_save", R"({"jobId":"j","name":"n"})"},
        {"calibration_ruler", R"({"presetId":"p","unit":"in"})"},
        {"calibration_prepare",
         R"({"presetId":"p","filePath":"/a.pdf","adjustment":{"scalePercent":100,"offsetXmm":0,"offsetYmm":0}})"},
        {"start_automation",
         R"({"config":{"presetId":"p","incomingFolder":"/in","sentFolder":"/sent","includeExisting":false}})"},
        {"save_automation_config",
         R"({"config":{"presetId":"p","incomingFolder":"/in","sentFolder":"/sent","includeExisting":false}})"},
        {"stop_automation", "{}"},
        {"get_automation_state", "{}"},
        {"booth_check_print_budget", R"({"sessionId":"s","indices":[0],"copies":[1]})"},
        {"booth_reprint", R"({"sessionId":"s"})"},
        {"booth_print", R"({"sessionId":"s","index":0,"presetId":"p"})"},
        {"booth_sessions", "{}"},
        {"booth_magnet_queue", R"({"eventId":"e"})"},
        {"booth_accept_session", R"({"sessionId":"s"})"},
        {"booth_render", R"({"settings":{}})"},
        {"save_booth_library", R"({"library":[]})"},
        {"booth_library", "{}"},
        {"booth_template_exchange", R"({"action":"export"})"},
        {"booth_export_responses", R"({"eventId":"e"})"},
        {"booth_clear_responses", R"({"eventId":"e","confirmed":false})"},
        {"booth_ack_share", R"({"sessionId":"s","shareId":"x"})"},
        {"booth_share_artwork", R"({"sessionId":"s","index":1,"kind":"k","service":"mail"})"},
        {"booth_export_artwork", R"({"sessionId":"s","index":1,"kind":"k"})"},
        {"booth_import_media", R"({"kind":"photo"})"},
        {"booth_composite", R"({"photos":["a"],"stickers":[{},1]})"},
        {"booth_video", R"({"settings":0})"},
        {"booth_cameras", "{}"},
        {"booth_photos", R"({"action":"take","count":3})"},
        {"booth_save_capture", R"({"eventId":"e","frames":[]})"},
        {"booth_read_cube", R"({"path":"/a.cube"})"},
        {"booth_capture_capabilities", "{}"},
        {"update_install", "{}"},
        {"update_preferences", R"({"automatic":true})"},
        {"update_check", "{}"},
        {"update_status", "{}"},
        {"live_events_stop", "{}"},
        {"live_events_start",
         R"({"eventId":"e","presetId":"p","simulate":false,"includeExisting":true})"},
        {"live_events_state", "{}"},
        {"live_events_print_sheet", R"({"preparationId":"x","allowMarginClipping":false})"},
        {"live_events_prepare_sheet", R"({"eventId":"e","sheetId":"s","presetId":"p","copies":1})"},
        {"live_events_catalog_thumbnail", R"({"eventId":"e","sheetId":"s"})"},
        {"live_events_history", "{}"},
        {"live_events_catalog", R"({"eventId":"e"})"},
        {"live_events_thumbnail", R"({"itemKey":"k","simulate":true})"},
        {"live_events_preview", R"({"eventId":"e","presetId":"p","source":"emulator"})"},
        {"live_events_list", R"({"source":"corvanta"})"},
        {"assistant_jobs", "{}"},
        {"assistant_status", "{}"},
        {"assistant_start", R"({"port":8443,"allowLan":false,"presetIds":["p"]})"},
        {"assistant_stop", "{}"},
        {"auth_sign_out", "{}"},
        {"auth_cancel", "{}"},
        // A sign-in waits for the browser's callback; here only its arguments are checked, the
        // sign-in itself is in tests/auth.
        {"auth_sign_in", R"({"manualBrowser":"yes"})"},
        {"auth_session", "{}"},
        {"auth_reopen_browser", "{}"},
        {"auth_pending_url", "{}"},
    };
    // The handler test counts the same 76 entries in app::command_table(). A new command needs a
    // row here and a new number in both places. ASSERT stops the test before any request is sent.
    ASSERT_EQ(commands.size(), 76u);
    // Being in this set decides how strictly a row is checked: a listed name may answer anything
    // but an argument error or "not available", while a name left out must give exactly the
    // unavailable() text. When a command gets its body, its name has to be added here.
    const std::set<std::string> built{"get_printers",
                                      "get_app_state",
                                      "save_preset",
                                      "select_preset",
                                      "delete_preset",
                                      "open_print_settings",
                                      "inspect_document",
                                      "print_file",
                                      "artwork_source_prepare",
                                      "artwork_source_info",
                                      "pick_file",
                                      "pick_folder",
                                      "preview_file",
                                      "render_artwork_preview",
                                      "import_color_profile",
                                      "get_color_profiles",
                                      "get_test_artwork",
                                      "calibration_confirm_driver_color",
                                      "calibration_discard",
                                      "calibration_settings",
                                      "calibration_begin",
                                      "calibration_save",
                                      "calibration_ruler",
                                      "calibration_prepare",
                                      "start_automation",
                                      "save_automation_config",
                                      "stop_automation",
                                      "get_automation_state",
                                      "booth_sessions",
                                      "save_booth_library",
                                      "booth_library",
                                      "booth_render",
                                      "booth_composite",
                                      "booth_export_artwork",
                                      "booth_template_exchange",
                                      "booth_check_print_budget",
                                      "booth_reprint",
                                      "booth_print",
                                      "booth_magnet_queue",
                                      "booth_accept_session",
                                      "update_install",
                                      "update_preferences",
                                      "update_check",
                                      "update_status",
                                      "assistant_jobs",
                                      "assistant_status",
                                      "assistant_start",
                                      "assistant_stop",
                                      "auth_sign_out",
                                      "auth_session",
                                      "auth_reopen_browser",
                                      "auth_pending_url",
                                      "live_events_list",
                                      "live_events_catalog",
                                      "live_events_catalog_thumbnail",
                                      "live_events_thumbnail",
                                      "booth_save_capture",
                                      "booth_photos",
                                      "booth_video",
                                      "booth_cameras",
                                      "booth_read_cube",
                                      "booth_capture_capabilities",
                                      "booth_import_media",
                                      "booth_export_responses",
                                      "booth_clear_responses",
                                      "booth_share_artwork",
                                      "booth_ack_share",
                                      "live_events_stop",
                                      "live_events_state",
                                      "live_events_prepare_sheet",
                                      "live_events_print_sheet",
                                      "live_events_history",
                                      "live_events_start",
                                      "live_events_preview"};
    std::vector<Case> cases;
    for (const auto& [name, arguments] : commands) {
        // The two exact answers are chosen before the set is looked up. auth_cancel gives null
        // whatever the state, so its full text can be compared. auth_sign_in is sent a string for
        // a boolean, so it is refused by the reader and never begins to wait for a browser.
        std::string answer = name == "auth_cancel" ? R"({"ok":null})"
                             : name == "auth_sign_in"
                                 ? invalid("manualBrowser", name,
                                           R"(invalid type: string \"yes\", expected a boolean)")
                             : built.contains(name) ? kAnswered
                                                    : unavailable(name);
        // The arguments go in without quotes because they are JSON already: the select_preset pair
        // becomes {"cmd":"select_preset","args":{"presetId":"p"}}.
        cases.push_back({R"({"cmd":")" + name + R"(","args":)" + arguments + "}", answer});
    }
    expect_answers(cases);
}

// An optional argument may be left out or be null, with the same effect, and keys a command does
// not declare are passed over without a look at their type: get_printers accepts "presetId":5.
// Rows with an exact error show that the reader let the call through and the command itself
// refused it. Port 0, for instance, fits a u16 and fails only the command's own lower limit of
// 1024, and {"emulator":null} is read as the same choice as the plain string "emulator".
TEST_F(CommandTableTest, AbsentOptionalsAndUnknownKeysAreAccepted) {
    // Shared by two rows, since calibration_begin must answer alike when "args" is absent and when
    // it is null.
    const std::string neither_preset_nor_printer =
        R"({"error":"Choose one saved preset or one printer."})";
    expect_answers({
        {R"({"cmd":"print_file","args":{"filePath":"/a.pdf","presetId":"p","copies":null,"calibration":null,"extra":[1,2]}})",
         kAnswered},
        {R"({"cmd":"print_file","args":{"filePath":"/a.pdf","presetId":"p","acceptMarginClipping":true,"copies":99,"expectedPreset":"ab"}})",
         kAnswered},
        {R"({"cmd":"live_events_list","args":{"source":{"emulator":null}}})",
         R"({"error":"Development event sources are unavailable in public Print."})"},
        {R"({"cmd":"calibration_begin"})", neither_preset_nor_printer},
        {R"({"cmd":"calibration_begin","args":null})", neither_preset_nor_printer},
        {R"({"cmd":"get_printers","args":{"presetId":5}})", kAnswered},
        {R"({"cmd":"assistant_start","args":{"port":0,"allowLan":true,"presetIds":[],"acceptMarginClipping":null}})",
         R"({"error":"Choose a port from 1024 and at least one allowed preset"})"},
        {R"({"cmd":"booth_template_exchange","args":{"action":"import","template":null}})",
         kAnswered},
    });
}

// A line that cannot be read as a request gets an error answer of its own, so requests and answers
// stay in step. The checks go from the outside in: valid JSON, then an object, then a string under
// "cmd". The last row is an ordinary command and shows that the host still works after four bad
// lines.
TEST_F(CommandTableTest, LinesThatAreNotRequestsAreAnsweredAndTheHostGoesOn) {
    // The prefix leaves the JSON string open, and each row closes it with its own reason.
    // Positions in the reasons count from 1: "not json" fails at column 2, where "null" would need
    // a "u", and the repeated "cmd" is reported at column 40, the closing quotation mark of its
    // second value. Changing a request's length or spacing moves these numbers.
    const std::string prefix =
        R"({"error":"The test host expects {\"cmd\": \"<command name>\", \"args\": {...}}: )";
    expect_answers({
        {"not json", prefix + R"(expected ident at line 1 column 2"})"},
        {"[1]", prefix + R"(the line is not a JSON object"})"},
        {R"({"args":{}})", prefix + R"(\"cmd\" must be a string"})"},
        {R"({"cmd":"auth_cancel","cmd":"auth_cancel"})",
         prefix + R"(duplicate field `cmd` at line 1 column 40"})"},
        {R"({"cmd":"auth_cancel"})", R"({"ok":null})"},
    });
}

}  // namespace
