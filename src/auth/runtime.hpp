#pragma once
// The account's shared state: one runtime per process, made at start-up, with the signed-in
// session, the sign-in in progress and the operations on them.
#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "auth/cloud_settings.hpp"
#include "auth/events_gateway.hpp"
#include "auth/records.hpp"
#include "platform/desktop_secret_store.hpp"
#include "platform/file_instance_lock.hpp"
#include "platform/result.hpp"

namespace auth {

// A value behind a mutex that stays broken for good once a holder left by an exception.
template <class T>
class Guarded {
  public:
    class Lock {
      public:
        explicit Lock(Guarded& owner)
            : owner_(owner), held_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {}
        ~Lock() {
            if (std::uncaught_exceptions() > exceptions_)
                owner_.poisoned_ = true;
        }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

        bool poisoned() const { return owner_.poisoned_; }
        T& operator*() { return owner_.value_; }
        T* operator->() { return &owner_.value_; }

      private:
        Guarded& owner_;
        std::lock_guard<std::mutex> held_;
        int exceptions_;
    };

    Lock lock() { return Lock(*this); }

  private:
    std::mutex mutex_;
    std::atomic<bool> poisoned_{false};
    T value_{};
};

// "oauth.lock" held exclusively; releasing closes it.
using ProcessLock = platform::FileInstanceLock;

using SessionSlot = std::optional<Session>;

class Runtime {
  public:
    Runtime(std::string identifier, std::filesystem::path data_dir, CloudSettings cloud)
        : identifier(std::move(identifier)),
          data_dir(std::move(data_dir)),
          cloud(std::move(cloud)) {}

    const std::string identifier;
    const std::filesystem::path data_dir;
    const CloudSettings cloud;
    Guarded<SessionSlot> session;
    Guarded<std::optional<std::string>> pending_url;
    std::atomic<std::uint64_t> generation{0};
    std::atomic<bool> signing_in{false};

    // The credential store (credential_store.cpp).
    Result<platform::SecretStore> entry() const;
    Result<std::optional<Credential>> credential() const;
    Status save(const Tokens& tokens) const;
    Status forget() const;
    Result<ProcessLock> process_lock() const;

    // The token endpoint and the profile (account_session.cpp); the caller holds `session`.
    Status refresh(SessionSlot& slot) const;
    Result<Profile> profile(SessionSlot& slot) const;
    Result<View> sign_out();
    Result<View> restore(bool recheck);

    // A request to the events API (events_gateway.cpp); blocks for the whole exchange.
    Result<EventsAnswer> events_request(std::string_view path,
                                        std::optional<std::uint64_t> expected_account,
                                        bool acknowledge);

    // The browser sign-in (loopback_sign_in.cpp); blocks up to 15 minutes.
    Result<View> sign_in(bool manual);

    View view(std::optional<Profile> profile, std::optional<std::string> error) const {
        return View{std::move(profile), std::move(error), cloud.client_id};
    }
};

struct AuthState {
    std::shared_ptr<Runtime> runtime;
};

inline constexpr const char* session_unavailable_text = "Account access is unavailable.";

}  // namespace auth
