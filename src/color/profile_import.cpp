/*
 * Resolves a picked path, checks the name it will be shown under, and carries the file through a
 * staging copy into the store. import_path settles the path and hands it to import_path_with,
 * which owns the staging file while publish_checked_copy runs copy, inspection, second hash and
 * publish in that order. The first step that fails ends the import with its error. Staging lies
 * under the same data folder as the store because the last step is a rename.
 */
#include "color/profile_import.hpp"

#include <string>
#include <system_error>
#include <utility>

#include "platform/file_folders.hpp"
#include "platform/system_error.hpp"
#include "platform/unicode_text.hpp"
#include "platform/utf8.hpp"
#include "state/ids.hpp"

namespace color {
namespace {

// Removes the staging file however the import ends; after a publish it has already moved away.
class StagingFile {
  public:
    explicit StagingFile(std::filesystem::path path) : path_(std::move(path)) {}
    // A second owner of the same path would remove the file while the first still works on it.
    StagingFile(const StagingFile&) = delete;
    StagingFile& operator=(const StagingFile&) = delete;
    ~StagingFile() {
        std::error_code ignored;
        // The error_code overload does not throw, which a destructor must not do, and a file that
        // is already gone is not an error.
        std::filesystem::remove(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

Result<ColorProfile> publish_checked_copy(const std::filesystem::path& data_dir,
                                          const std::filesystem::path& source,
                                          const StagingFile& staging, std::string_view file_name,
                                          const ProfileInspector& inspector) {
    const std::string digest = TRY(hash_and_copy_profile(source, staging.path()));
    native::NativeProfile inspected = TRY(inspector(staging.path()));
    // The engine names a profile after the file it read, which is the staging file here.
    if (inspected.name == staging.path().filename().string())
        inspected.name = std::string(file_name);
    // Without a destination this call only hashes, so it reads back what the inspector was given.
    const std::string again = TRY(hash_and_copy_profile(staging.path()));
    if (again != digest)
        return fail("The ICC import copy changed during validation. Import the profile again.");
    return publish_staged_profile(data_dir, staging.path(), digest, inspected, file_name);
}

// The store's metadata keeps the name as one line of display text, so it must read back as such.
bool supported_file_name(std::string_view name) {
    return !name.empty() && platform::is_utf8(name) && !platform::contains_control(name) &&
           name.find('\\') == std::string_view::npos;
}

}  // namespace

Result<ColorProfile> import_path(const std::filesystem::path& data_dir,
                                 const std::filesystem::path& picked,
                                 const ProfileInspector& inspector) {
    if (!picked.is_absolute())
        return fail("Choose a local ICC profile file.");
    std::error_code error;
    // Resolves symbolic links here, since hash_and_copy_profile refuses a path whose last
    // component is one. A missing file also fails at this point.
    const std::filesystem::path canonical = std::filesystem::canonical(picked, error);
    if (error) {
        return fail("Could not open the selected ICC profile: " +
                    platform::system_error_text(error.value()));
    }
    return import_path_with(data_dir, canonical, canonical.filename().string(), inspector);
}

Result<ColorProfile> import_path_with(const std::filesystem::path& data_dir,
                                      const std::filesystem::path& source,
                                      std::string_view file_name,
                                      const ProfileInspector& inspector) {
    if (!supported_file_name(file_name))
        return fail("The ICC filename is not supported.");
    const std::filesystem::path folder = data_dir / kStagingFolder;
    std::filesystem::path staged = folder / (state::unique_id("icc-import") + ".icc");
    // The folder must exist before the copy, which creates the file but not its parents.
    TRY(platform::create_folders(folder));
    const StagingFile staging(std::move(staged));
    return publish_checked_copy(data_dir, source, staging, file_name, inspector);
}

}  // namespace color
