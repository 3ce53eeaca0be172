#pragma once
// A TCP listener on 127.0.0.1 that is polled, not waited on, and the blocking connections it
// accepts, with time-outs on every read and write.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

class LoopbackConnection {
  public:
    explicit LoopbackConnection(int descriptor) : descriptor_(descriptor) {}
    LoopbackConnection(LoopbackConnection&& other) noexcept;
    LoopbackConnection& operator=(LoopbackConnection&& other) noexcept;
    LoopbackConnection(const LoopbackConnection&) = delete;
    LoopbackConnection& operator=(const LoopbackConnection&) = delete;
    ~LoopbackConnection();

    // Blocking from now on, each read and write waiting at most `limit`; failures leave the
    // connection as it was.
    void set_blocking_with_timeouts(std::chrono::milliseconds limit);
    // Bytes read (0 when the peer closed), or nothing when the read failed or timed out.
    std::optional<std::size_t> read_some(char* buffer, std::size_t capacity);
    // False when not every byte could be written.
    bool write_all(std::string_view bytes);

  private:
    int descriptor_ = -1;
};

class LoopbackListener {
  public:
    // Bound to 127.0.0.1 on a port the system picks, listening, non-blocking and close-on-exec.
    static std::optional<LoopbackListener> bind_any_port();

    LoopbackListener(LoopbackListener&& other) noexcept;
    LoopbackListener& operator=(LoopbackListener&& other) noexcept;
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    ~LoopbackListener();

    std::optional<std::uint16_t> port() const;

    enum class Accept { Connection, NothingWaiting, Failed };
    struct Accepted {
        Accept outcome;
        std::optional<LoopbackConnection> connection;
    };
    // Never waits. The errors that accept(2) says to retry count as nothing waiting.
    Accepted accept();

    void close();

  private:
    explicit LoopbackListener(int descriptor) : descriptor_(descriptor) {}

    int descriptor_ = -1;
};

}  // namespace platform
