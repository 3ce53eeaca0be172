#pragma once
// A Secret Service of the test's own: a private D-Bus session bus (no service activation, so
// nothing starts behind the test's back) with gnome-keyring serving an unlocked "login"
// collection as the default one, all under a private desktop home.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.hpp"

namespace testing_support {

class KeyringSession {
  public:
    // Throws when the bus or the keyring does not come up as this session's own.
    explicit KeyringSession(const std::filesystem::path& home);
    ~KeyringSession();

    // The desktop home's environment with this session's bus.
    const std::map<std::string, std::string>& environment() const { return environment_; }
    // secret-tool with these arguments (and the secret on standard input for "store").
    ProgramRun secret_tool(const std::vector<std::string>& arguments,
                           const std::string& input = {}) const;
    // Locks the login collection, as a desktop does when the screen locks.
    void lock() const;

  private:
    ProgramRun gdbus_call(const std::vector<std::string>& method_and_arguments) const;

    std::map<std::string, std::string> environment_;
    std::unique_ptr<ChildProcess> bus_;
    std::unique_ptr<ChildProcess> keyring_;
};

}  // namespace testing_support
