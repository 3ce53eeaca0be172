#pragma once
// Another process of the same user at work in the updates folder: the first time the folder
// reports one of the given inotify events for a name, a prepared file is renamed over that name.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

namespace update_fixtures {

class SwapOnEvent {
  public:
    // Watching starts before the constructor returns.
    SwapOnEvent(const std::filesystem::path& folder, std::string name, std::uint32_t events,
                std::filesystem::path replacement);
    ~SwapOnEvent();
    SwapOnEvent(const SwapOnEvent&) = delete;
    SwapOnEvent& operator=(const SwapOnEvent&) = delete;

    // Whether the swap has happened, waiting up to `limit` for it.
    bool swapped(std::chrono::milliseconds limit = std::chrono::seconds(5)) const;

  private:
    void watch();
    bool matches(const char* events, std::size_t length) const;

    std::filesystem::path folder_;
    std::string name_;
    std::filesystem::path replacement_;
    int inotify_ = -1;
    int wake_ = -1;
    std::atomic<bool> swapped_{false};
    std::thread thread_;
};

}  // namespace update_fixtures
