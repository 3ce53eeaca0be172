/*
 * Builds the engine request for one stored preset and the printer it belongs to. The saved ticket
 * is looked up first, since a strict request is refused without one; the printer's name is then
 * compared with the preset's, and the fields are filled in last. The colour setup is worked out
 * among those fields and can still fail the whole request.
 */
#include "main/commands/request_builder.hpp"

#include <sys/stat.h>

#include <string>

#include "color/native_color.hpp"
#include "platform/unicode_lossy.hpp"
#include "state/ids.hpp"

namespace app {
namespace {

// Links followed: a ticket reached through a link still counts.
bool regular_file_at(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::filesystem::path> saved_ticket(const std::filesystem::path& data_dir,
                                                  const state::StoredPreset& stored) {
    // The id is checked before a path is built from it, so a malformed one counts as no saved
    // ticket.
    if (!stored.preset.settings_ready || !stored.snapshot_id ||
        !state::valid_id(*stored.snapshot_id))
        return std::nullopt;
    std::filesystem::path path = state::snapshot_path(data_dir, *stored.snapshot_id);
    // An id whose file has since gone is treated as if nothing had been saved.
    if (!regular_file_at(path))
        return std::nullopt;
    return path;
}

}  // namespace

Result<native::HelperRequest> request_for(const std::filesystem::path& data_dir,
                                          const state::StoredPreset& stored,
                                          const native::Printer& printer,
                                          const std::optional<std::filesystem::path>& artwork,
                                          bool strict) {
    const state::Preset& preset = stored.preset;
    const std::optional<std::filesystem::path> ticket = saved_ticket(data_dir, stored);
    if (strict && !ticket)
        return fail("Save Print Settings for this preset before previewing or printing.");
    if (preset.printer_name != printer.name) {
        return fail(
            "This printer queue has changed. Edit and save the preset, then save Print Settings "
            "again.");
    }

    native::HelperRequest request;
    // Without a ticket, a preset with the id p1 gets snapshots/unconfigured-p1.plist in the data
    // folder.
    request.snapshot_path =
        ticket ? ticket->string()
               : (data_dir / "snapshots" / ("unconfigured-" + preset.id + ".plist")).string();
    if (artwork)
        request.file_path = platform::lossy_utf8(artwork->string());
    request.printer_name = printer.name;
    request.printer_id = printer.id;
    request.color_management = TRY(color::native_color(data_dir, preset, strict));
    request.scale_percent = preset.scale_percent;
    request.offset_x_mm = preset.offset_x_mm;
    request.offset_y_mm = preset.offset_y_mm;
    request.png_dpi = preset.png_dpi;
    request.allow_paper_clipping = preset.calibration_crop;
    // False whatever the preset says: calibration_crop lets paper clipping through, not margin
    // clipping.
    request.accept_margin_clipping = false;
    return request;
}

}  // namespace app
