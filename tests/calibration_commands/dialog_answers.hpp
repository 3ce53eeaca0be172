#pragma once
// Answers of the test host's print-settings dialogs for the photo queue.
namespace calibration_dialogs {

inline constexpr const char* settings_6x8 =
    R"({"kind": "print_settings", "ok": true, "options": {"media": "na_index-4x6-ext_6x8in", "copies": "1"}})";
inline constexpr const char* settings_4x6 =
    R"({"kind": "print_settings", "ok": true, "options": {"media": "na_index-4x6_4x6in", "copies": "1"}})";
inline constexpr const char* settings_cancelled = R"({"kind": "print_settings", "cancel": true})";

}  // namespace calibration_dialogs
