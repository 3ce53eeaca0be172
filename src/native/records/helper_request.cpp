/*
 * Turns requests into JSON trees by writing them as text and parsing that text again. The UTF-8
 * checks come first so that a bad path is reported with its key; the parse alone could not be
 * relied on to name the field.
 */
#include "native/records/helper_request.hpp"

#include "native/records/unicode_check.hpp"

namespace native {

Result<json::Tree> to_json(const HelperRequest& request) {
    TRY(require_utf8_if_present("filePath", request.file_path));
    TRY(require_utf8("printerName", request.printer_name));
    TRY(require_utf8("printerId", request.printer_id));
    TRY(require_utf8("snapshotPath", request.snapshot_path));
    TRY(require_utf8_if_present("outputPath", request.output_path));
    TRY(require_utf8_if_present("profileId", request.color_management.profile_id));
    TRY(require_utf8_if_present("profilePath", request.color_management.profile_path));
    return json::parse_tree(json::to_compact(request));
}

Result<json::Tree> to_json(const ProfileRequest& request) {
    TRY(require_utf8("profilePath", request.profile_path));
    return json::parse_tree(json::to_compact(request));
}

}  // namespace native
