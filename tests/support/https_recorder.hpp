#pragma once
// A desktop "browser" for tests: the default https handler of a private desktop home is a script
// that writes each address it is handed on a line of its own file.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class HttpsRecorder {
  public:
    // Installs the handler in the home's XDG folders (see desktop_home.hpp).
    explicit HttpsRecorder(const std::filesystem::path& home);

    std::vector<std::string> addresses() const;
    // The address handed over after `count` earlier ones; nothing when none came in time.
    std::optional<std::string> wait_for_address(std::size_t count,
                                                std::chrono::milliseconds limit) const;

  private:
    std::filesystem::path record_;
};

}  // namespace testing_support
