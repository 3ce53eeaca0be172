#pragma once
// The update runtime: the status the front end polls, the verified update that waits to be
// installed, and the flags that keep a check and an install apart. One per process, made at
// start-up and shared by every update operation.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "updates/updater.hpp"
#include "updates/windows_update.hpp"

namespace updates {

inline constexpr std::string_view idle_message =
    "Updates install when you close Print, after monitoring has stopped.";
inline constexpr std::string_view checking_message = "Checking for updates…";
inline constexpr std::string_view current_message = "You’re using the latest version.";
inline constexpr std::string_view downloading_message =
    "Downloading the update in the background. Printing can continue.";
inline constexpr std::string_view verifying_message =
    "Verifying the signed update. Printing can continue.";
inline constexpr std::string_view ready_message =
    "Update downloaded. It will install when you close Print after stopping monitoring, or "
    "choose Restart & update.";

struct Status {
    bool enabled = false;
    bool automatic = false;
    std::string phase = "idle";
    std::optional<std::string> version;
    std::uint64_t downloaded = 0;
    std::optional<std::uint64_t> total;
    std::optional<std::uint64_t> last_checked;  // milliseconds since the Unix epoch
    std::string message = std::string(idle_message);
};

class Runtime {
  public:
    Runtime(std::filesystem::path data_dir, UpdateSettings settings, Status status)
        : data_dir_(std::move(data_dir)),
          settings_(std::move(settings)),
          status_(std::move(status)) {}

    // Publishes a phase and its message; every other field keeps its value.
    void set(std::string_view phase, std::string_view message);
    // Changes the status under its lock.
    template <class Change>
    void change_status(Change change) {
        std::lock_guard lock(status_mutex_);
        change(status_);
    }
    Status status() const;

    std::optional<UpdateDescription> pending() const;
    void set_pending(std::optional<UpdateDescription> description);

    const std::filesystem::path& data_dir() const { return data_dir_; }
    const UpdateSettings& settings() const { return settings_; }

    std::atomic<bool> check_running{false};
    std::atomic<bool> install_running{false};
    // Set when the process ends: transfers stop at their next progress call, the schedule stops.
    std::atomic<bool> stopping{false};

    // What a check reads `lastChecked` from and how it tests the verified installer's identity;
    // tests replace them to set the clock or to hold the check while it verifies.
    std::function<std::chrono::system_clock::time_point()> wall_clock =
        std::chrono::system_clock::now;
    std::function<::Status(std::span<const std::uint8_t> installer, std::string_view version)>
        identify = windows_update::validate;

  private:
    std::filesystem::path data_dir_;
    UpdateSettings settings_;
    mutable std::mutex status_mutex_;
    Status status_;
    mutable std::mutex pending_mutex_;
    std::optional<UpdateDescription> pending_;
};

Status update_status(const Runtime& runtime);

// "updates" in the data folder; nothing is created.
std::filesystem::path update_root(const Runtime& runtime);

}  // namespace updates

template <>
struct json::Record<updates::Status> {
    static constexpr std::string_view name = "Status";
    static auto fields() {
        using S = updates::Status;
        return std::tuple{json::required("enabled", &S::enabled),
                          json::required("automatic", &S::automatic),
                          json::required("phase", &S::phase),
                          json::optional("version", &S::version),
                          json::required("downloaded", &S::downloaded),
                          json::optional("total", &S::total),
                          json::optional("lastChecked", &S::last_checked),
                          json::required("message", &S::message)};
    }
};
