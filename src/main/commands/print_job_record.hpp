#pragma once
// The job record of one print and the texts of its statuses. The texts speak of the system print
// queue and never claim that paper came out.
#include <filesystem>
#include <string>
#include <string_view>

namespace app {

inline constexpr std::string_view preparing_message =
    "Preparing an immutable artwork copy. No physical output is confirmed.";
inline constexpr std::string_view submitting_message =
    "Submitting to the system print queue; paper output is unconfirmed.";
inline constexpr std::string_view submitted_message =
    "Accepted by the system print queue. Physical printing is not confirmed.";

inline constexpr std::string_view assistant_spool_folder = "assistant-spool";

// "calibration" for a trial; "assistant" for a file directly in data/assistant-spool, the paths
// compared component by component ("/" and "\" alike, letter case counting); else "manual".
std::string job_source(const std::filesystem::path& data_dir, std::string_view file_path,
                       bool trial);

// The last component of the path as text, or the empty text when it has none.
std::string job_file_name(std::string_view file_path);

// A failure whose text says that paper may have come out: such a job is "uncertain" and never
// printed again by itself.
bool uncertain_outcome(std::string_view text);

}  // namespace app
