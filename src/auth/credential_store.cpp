// The refresh token in the Secret Service and the "oauth.lock" that keeps two processes from
// spending the same one.
#include <chrono>
#include <cstddef>
#include <thread>

#include "auth/runtime.hpp"
#include "json/record.hpp"
#include "platform/utf8.hpp"

namespace auth {

namespace {

constexpr const char* open_failed_text = "Could not open secure account storage.";
constexpr const char* read_failed_text =
    "Could not read macOS Keychain / Windows Credential Manager. Allow account access and try "
    "again.";
constexpr const char* invalid_text =
    "Stored account credentials are invalid. Sign out and sign in again.";
constexpr const char* mismatch_text = "Stored account credentials do not match this application.";
constexpr const char* write_failed_text =
    "Could not save the new session in secure storage. Sign in again.";
constexpr const char* delete_failed_text =
    "Could not remove credentials from secure storage. Try signing out again.";
constexpr const char* lock_open_text = "Could not coordinate account access.";
constexpr const char* lock_busy_text =
    "Account access is busy in another application window. Try again shortly.";

// Counted in bytes, not characters: 2560 bytes are 1280 UTF-16 units.
constexpr std::size_t secret_limit_utf16_bytes = 2560;
constexpr auto lock_wait = std::chrono::seconds(3);
constexpr auto lock_retry = std::chrono::milliseconds(30);

// The secret's size as the credential store of the original platform measures it.
std::size_t utf16_bytes(std::string_view text) {
    std::size_t bytes = 0;
    // A four-byte UTF-8 sequence needs a surrogate pair, hence 4 bytes, and the shorter ones take
    // a single unit of 2. One ASCII letter and one four-byte character give 2 + 4 = 6.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = platform::utf8_sequence_length(text, at);
        bytes += length == 4 ? 4 : 2;
        // A reported length of 0 still moves on by one byte, otherwise the loop would never end.
        at += length == 0 ? 1 : length;
    }
    return bytes;
}

// Reading, saving and removing all build the name here, so they address the same item. With
// identifier "app" and client id "x" the parts are "app.oauth", "x" and "x.app.oauth"; changing
// the scheme would leave items stored earlier unfound.
platform::SecretItemName item_name(const Runtime& runtime) {
    const std::string service = runtime.identifier + ".oauth";
    return {service, runtime.cloud.client_id, runtime.cloud.client_id + "." + service};
}

}  // namespace

Result<platform::SecretStore> Runtime::entry() const {
    auto store = platform::SecretStore::open();
    if (!store)
        return fail(open_failed_text);
    return std::move(store).take();
}

Result<std::optional<Credential>> Runtime::credential() const {
    platform::SecretStore store = TRY(entry());
    auto secret = store.read(item_name(*this));
    if (!secret)
        return fail(read_failed_text);
    // Nothing stored is a success with an empty optional, which callers can tell from a store that
    // could not be read.
    if (!*secret)
        return std::optional<Credential>();
    auto stored = json::from_text<Credential>(**secret);
    if (!stored)
        return fail(invalid_text);
    if (stored->client_id != cloud.client_id || stored->refresh_token.empty())
        return fail(mismatch_text);
    return std::optional<Credential>(std::move(stored).take());
}

Status Runtime::save(const Tokens& tokens) const {
    // Only the client id and the refresh token are written; the access token and its expiry stay
    // in memory.
    const std::string secret = json::to_compact(Credential{cloud.client_id, tokens.refresh_token});
    platform::SecretStore store = TRY(entry());
    // Measured before the write, so a secret that is too large leaves the stored item untouched.
    if (utf16_bytes(secret) > secret_limit_utf16_bytes)
        return fail(write_failed_text);
    if (!store.write(item_name(*this), secret))
        return fail(write_failed_text);
    return {};
}

Status Runtime::forget() const {
    platform::SecretStore store = TRY(entry());
    if (!store.remove(item_name(*this)))
        return fail(delete_failed_text);
    return {};
}

// Polls for the lock file about every 30 ms for roughly three seconds. The deadline is looked at
// after an attempt, so at least one attempt is made, and the steady clock keeps changes of the
// system time out of the wait.
Result<ProcessLock> Runtime::process_lock() const {
    const auto deadline = std::chrono::steady_clock::now() + lock_wait;
    for (;;) {
        auto lock = platform::FileInstanceLock::try_acquire(data_dir / "oauth.lock");
        // Two levels of result: an empty outer one means the attempt itself failed and ends the
        // wait at once, an empty inner one means the lock is held elsewhere and is worth another
        // try.
        if (!lock)
            return fail(lock_open_text);
        if (*lock)
            return std::move(**lock);
        if (std::chrono::steady_clock::now() >= deadline)
            return fail(lock_busy_text);
        std::this_thread::sleep_for(lock_retry);
    }
}

}  // namespace auth
