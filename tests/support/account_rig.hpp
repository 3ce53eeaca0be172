#pragma once
// Everything an account test meets: a private desktop home with its own Secret Service and an
// https handler that records addresses instead of opening a browser, the fake account service,
// and the test host started against them with --serve, so that a command that waits (a sign-in)
// can go over POST /ipc while others go over standard input.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_account_server.hpp"
#include "support/https_recorder.hpp"
#include "support/keyring_session.hpp"
#include "support/temp_folder.hpp"
#include "support/test_host.hpp"

namespace testing_support {

class AccountHost {
  public:
    AccountHost(const std::vector<std::string>& arguments, const std::filesystem::path& home,
                const std::map<std::string, std::string>& environment);

    TestHost& host() { return *host_; }
    std::uint16_t serve_port() const { return serve_port_; }
    // Over standard input: the answer object, {"ok": …} or {"error": "…"}.
    nlohmann::json call(std::string_view command, const nlohmann::json& arguments = {});
    // Over POST /ipc on a thread of its own; the answer object once it comes.
    std::future<nlohmann::json> call_over_http(std::string command, nlohmann::json arguments = {});
    // A host started with --manual-clock: its run time's clock moved on by `span`.
    void advance_clock(std::chrono::milliseconds span);

  private:
    std::optional<TestHost> host_;
    std::uint16_t serve_port_ = 0;
};

class AccountRig {
  public:
    AccountRig();

    const std::filesystem::path& home() const { return home_.path(); }
    std::filesystem::path data() const { return home_.path() / "data"; }
    KeyringSession& keyring() { return *keyring_; }
    HttpsRecorder& browser() { return *browser_; }
    FakeAccountServer& server() { return *server_; }
    // The environment of the home and its Secret Service.
    std::map<std::string, std::string> environment() const { return keyring_->environment(); }

    // Hosts the test host should trust besides the fake service, such as a file host.
    void trust_also(const std::filesystem::path& ca_file) { extra_ca_ = ca_file; }

    // The test host against the fake service; `environment` overrides the rig's, and
    // `extra_arguments` follow the rig's own.
    std::unique_ptr<AccountHost> start_host(
        const std::map<std::string, std::string>& environment = {},
        const std::vector<std::string>& extra_arguments = {});

    // The Secret Service item of the test host's identifier and client id.
    static std::string service();
    static std::string client_id();
    std::optional<std::string> stored_secret();
    void store_secret(const std::string& secret);

  private:
    TempFolder home_;
    std::unique_ptr<KeyringSession> keyring_;
    std::unique_ptr<HttpsRecorder> browser_;
    std::unique_ptr<FakeAccountServer> server_;
    std::optional<std::filesystem::path> extra_ca_;
};

}  // namespace testing_support
