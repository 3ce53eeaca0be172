#pragma once
// The run time's clock: what time it is, and waits that end at a time on it. The application runs
// on the steady clock; a test hands the run time a manual clock and moves it on itself, so that a
// pause of a minute takes no minute.
#include <chrono>
#include <map>
#include <memory>
#include <mutex>

#include "platform/async_runtime.hpp"

namespace platform {

class AsyncClock {
  public:
    using Duration = std::chrono::steady_clock::duration;
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~AsyncClock() = default;
    virtual TimePoint now() const = 0;
    // Resumes the awaiting task on its own executor once now() has reached `due`.
    virtual Task<void> wait_until(TimePoint due) = 0;
    Task<void> wait_for(Duration span) { return wait_until(now() + span); }
};

std::unique_ptr<AsyncClock> steady_async_clock();

// Time stands still until advance() moves it on; the waits that came due are resumed then.
class ManualClock final : public AsyncClock {
  public:
    explicit ManualClock(TimePoint start = std::chrono::steady_clock::now());
    ~ManualClock() override;
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    TimePoint now() const override;
    Task<void> wait_until(TimePoint due) override;
    // Returns once every wait due by the new time is handed to its executor.
    void advance(Duration span);

  private:
    struct Waiter;

    void hold(TimePoint due, std::unique_ptr<Waiter> waiter);

    mutable std::mutex mutex_;
    TimePoint now_;
    std::multimap<TimePoint, std::unique_ptr<Waiter>> waiting_;
};

}  // namespace platform
