// Start-up and shutdown of the back end in process: the data folder, the single-instance lock and
// what the back-end record holds.
#include "main/startup.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/curl_exit.hpp"
#include "support/test_host.hpp"

namespace {

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Starts the back end inside the test process and checks the data folder, the lock file and the
// first state of what the record holds. The lock lasts as long as the back end does, so the tests
// steer it through the lifetime of the returned pointer: keeping it refuses another start in the
// same folder, and dropping it lets one through. Failures come back as text in the result, and the
// lock tests compare that text exactly. The last test covers the two exit calls, first the request
// and then the exit itself.
constexpr const char* kIdentifier = "com.corvanta.assist";

Result<std::shared_ptr<app::Backend>> start_in(const std::filesystem::path& folder) {
    return app::start_backend({kIdentifier, folder});
}

// Points an environment variable elsewhere for one test.
class ScopedEnvironment {
  public:
    // The old value is copied into a string before the change, because setenv may invalidate the
    // pointer getenv returned. A variable that was not set leaves old_ empty.
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        set(value);
    }
    // Runs on an early return from a failed ASSERT too, so the change does not leak into later
    // tests.
    ~ScopedEnvironment() { set(old_); }

  private:
    // No value removes the variable, which is not the same as setting it to an empty text.
    void set(const std::optional<std::string>& value) {
        if (value)
            ::setenv(name_, value->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // Only the pointer is kept, so the name has to outlive the object, as a string literal does.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Startup, CreatesTheDataFolderWithItsParentsAndTheLockFile) {
    TempDir home;
    const auto folder = home.path() / "a" / "b" / "data";
    auto backend = start_in(folder);
    ASSERT_TRUE(backend) << backend.error();
    EXPECT_EQ((*backend)->data_dir, folder);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "print-app.lock"));
}

TEST(Startup, WithoutAFolderUsesTheUsersDataFolderOfTheIdentifier) {
    TempDir home;
    // Has to be in place before the start, which works out the folder from it.
    ScopedEnvironment data_home("XDG_DATA_HOME", (home.path() / "xdg").string());
    auto backend = app::start_backend({kIdentifier, std::nullopt});
    ASSERT_TRUE(backend) << backend.error();
    EXPECT_EQ((*backend)->data_dir, home.path() / "xdg" / "com.corvanta.assist");
    EXPECT_TRUE(std::filesystem::exists((*backend)->data_dir / "print-app.lock"));
}

// Both starts happen in one process, so the lock has to belong to the open handle. A lock owned by
// the process as a whole would let the second start through.
TEST(Startup, SecondStartIsRefusedWhileTheFirstHoldsTheLock) {
    TempDir home;
    auto first = start_in(home.path());
    ASSERT_TRUE(first) << first.error();
    auto second = start_in(home.path());
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(),
              "This CORVANTA application is already running. Use its existing window.");
    EXPECT_FALSE(start_in(home.path())) << "the refused start took the lock from the first";

    first->reset();  // the process's handles close
    EXPECT_TRUE(start_in(home.path()));
}

TEST(Startup, LockFileIsReusedAndNeverTruncated) {
    TempDir home;
    write_file(home.path() / "print-app.lock", "abc");
    {
        // The block ends the first back end before the file is read, so a change made while
        // letting go of the lock would show as well.
        auto first = start_in(home.path());
        ASSERT_TRUE(first) << first.error();
        EXPECT_FALSE(start_in(home.path()));
    }
    EXPECT_EQ(read_file(home.path() / "print-app.lock"), "abc");
}

TEST(Startup, OtherLockFailuresAnswerTheirSystemText) {
    TempDir home;
    // A folder in the place of the lock file makes opening it fail for a reason other than a
    // running instance, and the answer must not claim that one is running.
    std::filesystem::create_directory(home.path() / "print-app.lock");
    auto refused = start_in(home.path());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Is a directory (os error 21)");
}

TEST(Startup, DataFolderThatCannotBeCreatedAnswersTheSystemText) {
    TempDir home;
    // A plain file where a parent folder is needed makes creating the folder fail, even for a user
    // whom permissions would not stop.
    write_file(home.path() / "file", "");
    auto refused = start_in(home.path() / "file" / "data");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Not a directory (os error 20)");
}

TEST(Startup, BackendHoldsAFreeOneHolderLockAndIdleJobSources) {
    TempDir home;
    auto backend = start_in(home.path());
    ASSERT_TRUE(backend) << backend.error();
    // Kept in a variable so that the lock is still held at the next try. As a temporary it would
    // be given back at the end of the statement.
    auto held = (*backend)->backend_lock->try_once();
    EXPECT_TRUE(held);
    EXPECT_FALSE((*backend)->backend_lock->try_once());
    EXPECT_FALSE((*backend)->automation_controller->state().running);
    EXPECT_FALSE((*backend)->live_events_runtime->running());
    EXPECT_FALSE((*backend)->live_events_runtime->stop_requested());
    const auth::Runtime& account = *(*backend)->auth_state->runtime;
    EXPECT_EQ(account.identifier, kIdentifier);
    EXPECT_EQ(account.data_dir, home.path());
    EXPECT_EQ(account.generation.load(), 0u);
    EXPECT_FALSE(account.signing_in.load());
    EXPECT_NE((*backend)->update_runtime, nullptr);
}

TEST(Startup, ExitTellsTheJobSourcesToStopAndRepeatsHarmlessly) {
    TempDir home;
    auto backend = start_in(home.path());
    ASSERT_TRUE(backend) << backend.error();
    // The flag is asked for without naming a back end, so it is not bound to this one. The check
    // makes sure that the change seen below comes from the exit request.
    EXPECT_FALSE(platform::transfers_end_for_exit());
    app::on_exit_requested(**backend);
    EXPECT_TRUE((*backend)->live_events_runtime->stop_requested());
    // Downloads and events requests in flight end instead of holding the exit.
    EXPECT_TRUE(platform::transfers_end_for_exit());
    // The second call finds the sources already told to stop and has to leave them so.
    app::on_exit(**backend);
    EXPECT_TRUE((*backend)->live_events_runtime->stop_requested());
    EXPECT_FALSE((*backend)->automation_controller->state().running);
}

}  // namespace
