/*
 * Imports ICC profiles, either one file the user picks or those found on the system, and answers
 * with the resulting records. Both ways do the blocking file work on the blocking pool and give
 * the importer an inspector that asks the print engine about a staged file. They use different
 * locks: a picked file is imported under the back-end lock, a listing runs under discovery_gate.
 * The listing first collects folders and engine-named paths, then finds candidates, then imports
 * them.
 */
#include "main/commands/profile_commands.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "color/profile_discovery.hpp"
#include "color/profile_import.hpp"
#include "main/commands/command_reply.hpp"
#include "main/commands/dialog_channel.hpp"
#include "main/commands/helper_path.hpp"
#include "main/commands/print_bridge.hpp"
#include "native/records/helper_request.hpp"
#include "platform/async_lock.hpp"

namespace app {
namespace {

using PickedFile = Result<std::optional<std::filesystem::path>>;

// Keeps three cases apart: a failed dialog is an error, a dialog without a chosen file is an empty
// value, and otherwise the first path counts, even if several came back.
PickedFile picked_file(platform::DialogAnswer<std::vector<std::filesystem::path>> answer) {
    if (!answer)
        return fail("Choose a local ICC file: " + std::move(answer).error());
    if (!answer->has_value() || (*answer)->empty())
        return std::optional<std::filesystem::path>();
    return std::optional<std::filesystem::path>((*answer)->front());
}

// Awaits the dialog without holding a thread, so that an open dialog neither stalls the blocking
// pool nor keeps shutdown waiting.
platform::Task<PickedFile> pick_icc_file(std::shared_ptr<platform::SystemDialogs> dialogs) {
    using Answer = platform::DialogAnswer<std::vector<std::filesystem::path>>;
    // The callback holds the channel and converts the dialog's answer with picked_file, so the
    // waiting coroutine receives a PickedFile.
    auto open = [dialogs](std::shared_ptr<DialogChannel<PickedFile>> channel) {
        platform::OpenFileRequest request{{{"ICC profile", {"icc", "icm"}}}};
        dialogs->pick_file(std::move(request),
                           send_first_answer<PickedFile, Answer>(std::move(channel), picked_file));
    };
    auto receiving = receive_answer<PickedFile>(std::move(open));
    std::optional<PickedFile> picked = co_await std::move(receiving);
    // No value here means that the dialog ended without calling back. A user who cancels does send
    // an answer, which holds an empty path.
    if (!picked)
        co_return fail("The ICC picker closed unexpectedly: the dialog ended without an answer.");
    co_return std::move(*picked);
}

// The engine's "inspect-profile", called from a thread of the blocking pool.
color::ProfileInspector engine_inspector(std::shared_ptr<native::Engine> engine,
                                         std::filesystem::path program) {
    // The returned function owns the engine and the program path, because it is called later and
    // on another thread than the one that made it.
    return [engine = std::move(engine), program = std::move(program)](
               const std::filesystem::path& staged) -> Result<native::NativeProfile> {
        json::Tree payload = TRY(native::to_json(native::ProfileRequest{staged.string()}));
        json::Tree reply = TRY(engine->run(program, "inspect-profile", std::move(payload)));
        native::HelperResponse response = TRY(json::from_tree<native::HelperResponse>(reply));
        // A reply can be well formed and still lack the profile, so this is tested before the
        // value is dereferenced.
        if (!response.profile)
            return fail("The native ICC inspector did not return profile details.");
        return std::move(*response.profile);
    };
}

// Prefers HOME but accepts it only as an absolute path. With HOME unset, empty or set to "work",
// the user's entry in the password database decides, under the same condition.
Result<std::filesystem::path> home_folder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::filesystem::path(home);
    // Holds the strings that entry points into, so it must outlive the use of pw_dir; the returned
    // path has its own copy.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry and then leaves found null, so both are
    // tested.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return std::filesystem::path(found->pw_dir);
    }
    return fail("The home folder of this user is unknown.");
}

// The engine's own profile paths; when it cannot name them, discovery walks the folders alone.
platform::Task<std::vector<std::filesystem::path>> engine_profile_paths(
    native::Bridge bridge, std::filesystem::path program) {
    Result<json::Tree> payload = json::Tree::object();
    auto asking = native::invoke_payload(std::move(bridge), std::move(program), "profile-paths",
                                         std::move(payload));
    Result<native::HelperResponse> response = co_await std::move(asking);
    std::vector<std::filesystem::path> paths;
    // Losing the engine's paths does not fail the listing: the reason goes to standard error and
    // the caller gets an empty list.
    if (!response) {
        const std::string line =
            "ColorSync registry discovery is unavailable; scanning standard profile folders: " +
            response.error() + "\n";
        std::fputs(line.c_str(), stderr);
        co_return paths;
    }
    for (const std::string& path : response->profile_paths) {
        // Relative paths are dropped, since they would depend on the working directory:
        // "/usr/share/color/a.icc" is kept, "color/a.icc" is not.
        if (std::filesystem::path(path).is_absolute())
            paths.emplace_back(path);
    }
    co_return paths;
}

// One listing at a time across the process; imports of the user's own files do not wait for it.
platform::AsyncLock& discovery_gate() {
    // Created at the first call and shared by all later ones; the language makes this
    // initialisation safe between threads.
    static platform::AsyncLock gate;
    return gate;
}

// Holds the gate from before the discovery until the imports are done, so a second listing starts
// only after the first has finished. It does not take the back-end lock.
platform::Task<Result<std::vector<color::ColorProfile>>> color_profiles(CommandContext context) {
    auto waiting = discovery_gate().wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    Result<std::filesystem::path> program = helper_path();
    if (!program)
        co_return fail(std::move(program).error());
    Result<std::filesystem::path> home = home_folder();
    if (!home)
        co_return fail(std::move(home).error());
    std::vector<std::filesystem::path> roots = color::installed_profile_roots(*home);
    native::Bridge bridge = print_bridge(context);
    // The bridge and the program are passed as copies, because the inspector further down needs
    // both again.
    auto naming = engine_profile_paths(bridge, *program);
    std::vector<std::filesystem::path> explicit_paths = co_await std::move(naming);

    // The lists move into the closure, so the pool thread does not reach into this coroutine's
    // variables.
    auto walk = [roots = std::move(roots), explicit_paths = std::move(explicit_paths)] {
        return color::discover_candidates(roots, explicit_paths);
    };
    auto walking = platform::run_blocking(*context.runtime, std::move(walk));
    Result<std::vector<color::DiscoveredProfile>> discovered = co_await std::move(walking);
    if (!discovered)
        co_return fail("ICC discovery was interrupted: " + std::move(discovered).error());

    // Hashing and copying whole files blocks, so the imports run on the blocking pool as well.
    auto import = [data_dir = context.backend->data_dir, found = std::move(discovered).take(),
                   inspector = engine_inspector(bridge.engine, *program)] {
        return color::import_discovered_profiles(data_dir, found, inspector);
    };
    auto importing = platform::run_blocking(*context.runtime, std::move(import));
    co_return co_await std::move(importing);
}

// Runs as a whole on a pool thread, including the inspector's calls to the engine. An unknown
// helper path ends it before the picked file is touched.
Result<color::ColorProfile> import_picked(const std::filesystem::path& data_dir,
                                          const std::filesystem::path& picked,
                                          std::shared_ptr<native::Engine> engine) {
    std::filesystem::path program = TRY(helper_path());
    return color::import_path(data_dir, picked,
                              engine_inspector(std::move(engine), std::move(program)));
}

}  // namespace

// The file is picked before the lock is taken, so prints and other holders of the back-end lock
// are not held up while the user is choosing.
platform::Task<CommandReply> import_color_profile_command(CommandContext context, Arguments) {
    auto picking = pick_icc_file(context.dialogs);
    CO_TRY(picked, picking);
    // A cancelled picker answers JSON null, which the caller can tell from an error, and neither
    // takes the lock nor imports anything.
    if (!picked->has_value())
        co_return nlohmann::json(nullptr);

    auto waiting = context.backend->backend_lock->wait();
    // Held until the import on the pool has finished, because the guard lives as long as this
    // coroutine's frame.
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    auto import = [data_dir = context.backend->data_dir, path = std::move(**picked),
                   engine = print_bridge(context).engine] {
        return import_picked(data_dir, path, engine);
    };
    auto importing = platform::run_blocking(*context.runtime, std::move(import));
    Result<color::ColorProfile> imported = co_await std::move(importing);
    co_return command_reply(std::move(imported));
}

platform::Task<CommandReply> get_color_profiles_command(CommandContext context, Arguments) {
    auto listing = color_profiles(std::move(context));
    Result<std::vector<color::ColorProfile>> profiles = co_await std::move(listing);
    co_return command_reply(std::move(profiles));
}

}  // namespace app
