#pragma once
// The test host serving POST /ipc on a port of its own, for requests sent at once (standard input
// answers one at a time), with a preset of the photo queue whose driver settings are saved.
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/test_host.hpp"

namespace booth_test {

// One request line through POST /ipc; the answer line, or "" when nothing answered.
std::string post_ipc(std::uint16_t port, const std::string& line);

// The host serving on a port of its own: it starts only once it has bound the port, and the
// session that only its data folder holds proves that what answers there is this host.
class ServedHost {
  public:
    ServedHost();

    testing_support::TestHost& host() { return *host_; }
    std::uint16_t port() const { return port_; }
    std::filesystem::path data() const { return home_.path() / "data"; }
    const std::filesystem::path& home() const { return home_.path(); }

    nlohmann::json call(const std::string& command, const nlohmann::json& arguments);

  private:
    bool answers_as_ours();

    testing_support::TempDir home_;
    std::string marker_;
    std::uint16_t port_ = 0;
    std::optional<testing_support::TestHost> host_;
};

// A saved preset of the photo queue with its driver settings saved.
std::string ready_preset(ServedHost& served);

}  // namespace booth_test
