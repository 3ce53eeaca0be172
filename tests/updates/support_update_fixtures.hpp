#pragma once
// What the update tests are made of: minisign keys and signatures made with minisign, installers
// built with the mingw tools from a VERSIONINFO script, a test certificate, and the fake update
// service (tests/support/fake_update_server.py) on two loopback ports.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace update_fixtures {

// A minisign key pair in `folder`.
struct Keys {
    std::filesystem::path public_file;
    std::filesystem::path secret_file;
    std::string pubkey;  // Base64 of the public key file, as the configuration holds it
};
Keys make_keys(const std::filesystem::path& folder, const std::string& name = "key");

// Base64 of the .minisig file of `file`; prehashed ("ED") unless `legacy` ("Ed").
std::string sign(const Keys& keys, const std::filesystem::path& file, bool legacy = false,
                 const std::string& trusted_comment = "timestamp:0");
// The .minisig file itself.
std::string signature_file(const Keys& keys, const std::filesystem::path& file, bool legacy = false,
                           const std::string& trusted_comment = "timestamp:0");

struct Identity {
    std::string product = "CORVANTA Print";
    std::string bundle = "com.corvanta.assist";
    std::optional<std::string> platform = "windows-x86_64";  // none: left out
    std::string version = "0.13.15";
    // A second translation (German) whose table holds the platform.
    bool second_table_with_platform = false;
};
// A small PE file with that version resource, built by windres, as and ld.
std::vector<std::uint8_t> make_installer(const std::filesystem::path& folder,
                                         const Identity& identity = {});

// A self-signed certificate for 127.0.0.1 and its key.
struct Certificate {
    std::filesystem::path cert;
    std::filesystem::path key;
};
Certificate make_certificate(const std::filesystem::path& folder);

// The fake service, serving from `folder`; ended with the object.
class FakeUpdateServer {
  public:
    FakeUpdateServer(const Certificate& certificate, const std::filesystem::path& folder);
    ~FakeUpdateServer();
    FakeUpdateServer(const FakeUpdateServer&) = delete;
    FakeUpdateServer& operator=(const FakeUpdateServer&) = delete;

    std::string endpoint(int index) const;  // 1 or 2
    std::string installer_url(const std::string& name, const std::string& query = "") const;
    std::uint16_t port(int index) const { return index == 1 ? port1_ : port2_; }
    void set_manifest(int index, const std::string& body) const;
    // The logged requests, one JSON object each.
    std::vector<std::string> requests() const;
    std::vector<std::string> installer_requests() const;

  private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    int input_ = -1;
    std::uint16_t port1_ = 0;
    std::uint16_t port2_ = 0;
};

// A manifest offering `url` with `signature` for `version`.
std::string manifest(const std::string& version, const std::string& url,
                     const std::string& signature);

}  // namespace update_fixtures
