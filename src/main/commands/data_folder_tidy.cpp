/*
 * Removes leftover files from the data folder in two sweeps that share one set of job ids and
 * paths taken from the saved state. The first sweep looks at the direct entries of the manual
 * spool folder, the second at the whole tree below the data folder. Both skip the files that jobs
 * name, and a file that cannot be removed does not stop them.
 */
#include "main/commands/data_folder_tidy.hpp"

#include <unistd.h>

#include <regex>
#include <set>
#include <string>
#include <system_error>

#include "main/commands/spool_copy.hpp"

namespace app {
namespace {

namespace fs = std::filesystem;

// The names atomic_write gives its temporaries: ".write-<time>-<process>-<counter>.tmp", in hex.
bool temporary_of_another_process(const std::string& name) {
    static const std::regex pattern(R"(\.write-[0-9a-f]+-([0-9a-f]{1,8})-[0-9a-f]+\.tmp)");
    std::smatch match;
    if (!std::regex_match(name, match, pattern))
        return false;
    // The captured part is the process in hex: ".write-1a-ff-0.tmp" belongs to process 255 and is
    // spared only when this process is 255. At most eight digits are matched, so the conversion
    // cannot overflow.
    return std::stoull(match[1].str(), nullptr, 16) != static_cast<unsigned long long>(::getpid());
}

struct NamedFiles {
    std::set<std::string> job_ids;
    std::set<fs::path> job_paths;
};

// Paths are normalised by text alone, so "spool/../spool/a.pdf" and "spool/a.pdf" compare equal
// and the file need not exist. The lookup in named must normalise the same way.
NamedFiles named_by_jobs(const state::SavedState& state) {
    NamedFiles named;
    for (const state::Job& job : state.jobs) {
        named.job_ids.insert(job.id);
        named.job_paths.insert(fs::path(job.file_path).lexically_normal());
    }
    return named;
}

bool named(const NamedFiles& files, const fs::path& path) {
    return files.job_paths.contains(path.lexically_normal());
}

void remove_quietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// A spool copy is named after its job: the job id and the artwork's extension.
void remove_unnamed_spool_copies(const fs::path& folder, const NamedFiles& files) {
    std::error_code error;
    // A folder that does not exist sets the error at once, so the loop body never runs.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (!it->is_regular_file(error) || named(files, path))
            continue;
        // The stem is the name without its last extension: "job-7.pdf" is kept while a job with
        // the id "job-7" exists.
        if (!files.job_ids.contains(path.stem().string()))
            remove_quietly(path);
    }
}

// Links are not followed: only what lies inside the data folder itself is tidied.
void remove_stale_temporaries(const fs::path& data_dir, const NamedFiles& files) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(data_dir, error), end; !error && it != end;
         it.increment(error)) {
        const fs::path& path = it->path();
        if (it->is_symlink(error) || !it->is_regular_file(error) || named(files, path))
            continue;
        if (temporary_of_another_process(path.filename().string()))
            remove_quietly(path);
    }
}

}  // namespace

void tidy_data_folder(const fs::path& data_dir, const state::SavedState& state) {
    const NamedFiles files = named_by_jobs(state);
    remove_unnamed_spool_copies(data_dir / manual_spool_folder, files);
    remove_stale_temporaries(data_dir, files);
}

}  // namespace app
