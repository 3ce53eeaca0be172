#pragma once
// The self-update facility: the manifests of the configured endpoints, tried in order, and the
// download of an offered installer into memory, checked against its signature.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/https_download.hpp"
#include "platform/result.hpp"

namespace updates {

struct UpdateSettings {
    std::vector<std::string> endpoints;  // tried in this order
    std::optional<std::string> pubkey;   // Base64 of the minisign key file; none configured
    std::optional<std::filesystem::path> ca_file;  // trust only its roots; else the system's
    std::string current_version;
    std::string install_mode = "passive";
    // Put in front of the installer when it is started; the test host's only.
    std::optional<std::filesystem::path> installer_runner{};
    // How long the installer download may stay below 1 KiB/s; the test host's may be shorter.
    std::chrono::seconds download_stall{60};
};

struct UpdateDescription {
    std::string version;
    std::string url;         // normalised text form
    std::string url_scheme;  // lower case
    std::string signature;
};

using ChunkCallback =
    std::function<void(std::size_t chunk, std::optional<std::uint64_t> content_length)>;

inline constexpr std::chrono::seconds manifest_timeout{40};
inline constexpr std::size_t max_manifest_bytes = 1 << 20;

class Updater {
  public:
    // Fails on an endpoint that is not https or a certificate file that cannot be read.
    static Result<Updater> build(UpdateSettings settings, std::chrono::seconds timeout);

    // None when no newer version is offered; fails when no endpoint gave a valid manifest.
    Result<std::optional<UpdateDescription>> check(const std::atomic<bool>* stop) const;

    // The transfer that download() makes of the offer.
    platform::HttpsRequest installer_request(const UpdateDescription& update,
                                             const ChunkCallback& on_chunk,
                                             const std::atomic<bool>* stop) const;

    // The whole installer; fails on any transfer or status fault and on a signature that does not
    // hold (with a configured key).
    Result<std::string> download(const UpdateDescription& update, const ChunkCallback& on_chunk,
                                 const std::atomic<bool>* stop) const;

  private:
    explicit Updater(UpdateSettings settings, std::chrono::seconds timeout)
        : settings_(std::move(settings)), timeout_(timeout) {}
    UpdateSettings settings_;
    std::chrono::seconds timeout_;
};

// The manifest's offer against the running version, as `check` reads each endpoint's answer.
Result<std::optional<UpdateDescription>> read_manifest(std::string_view body,
                                                       std::string_view current_version);

}  // namespace updates
