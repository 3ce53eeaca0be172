#pragma once
// The test host with its update settings pointed at a fake update service, and the helpers that
// watch its update status.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/test_host.hpp"
#include "updates/support_update_fixtures.hpp"

namespace update_fixtures {

// Keys, a certificate, the fake service and an installer signed with the keys, in one folder.
class UpdateWorld {
  public:
    UpdateWorld();

    const std::filesystem::path& root() const { return folder_.path(); }
    std::filesystem::path data() const { return root() / "home" / "data"; }
    std::filesystem::path updates() const { return data() / "updates"; }
    FakeUpdateServer& server() { return *server_; }
    const Keys& keys() const { return keys_; }
    const Certificate& certificate() const { return certificate_; }

    // Serves `bytes` as /dl/<name> and answers the signature text of them.
    std::string serve(const std::string& name, const std::vector<std::uint8_t>& bytes);
    // A PE installer with that identity, served as /dl/<name>.
    std::string serve_installer(const std::string& name, const Identity& identity = {});
    std::vector<std::uint8_t> served(const std::string& name) const;
    // The first endpoint offers `version` at `url` with `signature`; the second offers nothing.
    void offer(const std::string& version, const std::string& url, const std::string& signature);

    // Automatic updates off, so that only requested checks run.
    void turn_automatic_off() const;

    std::vector<std::string> host_arguments(const std::vector<std::string>& extra = {}) const;
    std::unique_ptr<testing_support::TestHost> start_host(
        const std::vector<std::string>& extra = {},
        const std::map<std::string, std::string>& environment = {}) const;

  private:
    testing_support::TempFolder folder_;
    Keys keys_;
    Certificate certificate_;
    std::unique_ptr<FakeUpdateServer> server_;
};

nlohmann::json ok_value(testing_support::TestHost& host, const std::string& line);
nlohmann::json answer(testing_support::TestHost& host, const std::string& line);
nlohmann::json status_of(testing_support::TestHost& host);

// Polls `status` every 50 ms until its phase is one of `final_phases` or the time runs out; every
// status seen, the last one last.
std::vector<nlohmann::json> watch_until(const std::function<nlohmann::json()>& status,
                                        const std::vector<std::string>& final_phases,
                                        std::chrono::seconds limit);

// The file names in a folder, sorted; none when it does not exist.
std::vector<std::string> file_names(const std::filesystem::path& folder);

}  // namespace update_fixtures

namespace update_fixtures {

// A free loopback port for --serve (bound and released; the host binds it right after).
std::uint16_t free_port();
// One request line over POST /ipc of a host started with --serve: the whole answer; throws when
// nothing answers there.
nlohmann::json ipc_answer(std::uint16_t port, const std::string& line);
// The answer's "ok" value.
nlohmann::json ipc_ok(std::uint16_t port, const std::string& line);

}  // namespace update_fixtures
