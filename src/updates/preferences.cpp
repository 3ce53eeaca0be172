/*
 * Loads and saves the automatic-updates switch and builds the runtime that carries it. A file that
 * does not exist means no choice was saved, so the default applies; other failures read as off, so
 * that damage does not undo a choice to turn updates off.
 */
#include "updates/preferences.hpp"

#include <cerrno>

#include "state/atomic_write.hpp"
#include "updates/bounded_file.hpp"

namespace updates {

bool load_automatic(const std::filesystem::path& data_dir) {
    const BoundedRead file = read_bounded(data_dir / preferences_file_name, max_record_bytes);
    if (file.error_number == ENOENT)
        return true;
    if (file.error_number != 0)
        return false;
    // The record reader also takes an array by position; the file must hold an object.
    const std::size_t first = file.bytes.find_first_not_of(" \t\r\n");
    // An array such as [true] would otherwise parse and read as on. A file that is empty or all
    // white space stops here too.
    if (first == std::string::npos || file.bytes[first] != '{')
        return false;
    const auto preferences = json::from_text<Preferences>(file.bytes);
    return preferences && preferences->automatic;
}

::Status update_preferences(Runtime& runtime, bool automatic) {
    // `TRY` returns on a failed write, so the status does not show a choice that the next start
    // would not load.
    TRY(state::atomic_write(runtime.data_dir() / preferences_file_name,
                            json::to_compact(Preferences{automatic})));
    runtime.change_status([automatic](updates::Status& status) { status.automatic = automatic; });
    return {};
}

std::shared_ptr<Runtime> initialize(const std::filesystem::path& data_dir,
                                    std::string_view app_identifier, UpdateSettings settings) {
    updates::Status status;
    status.automatic = load_automatic(data_dir);
    status.enabled = app_identifier == production_identifier;
    return std::make_shared<Runtime>(data_dir, std::move(settings), std::move(status));
}

}  // namespace updates
