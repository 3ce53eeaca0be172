// Signing in through the system browser: an authorization-code grant with PKCE (S256) whose
// answer comes back to a one-shot listener on 127.0.0.1.
#include "auth/loopback_sign_in.hpp"

#include <charconv>
#include <chrono>
#include <thread>

#include "auth/account_http.hpp"
#include "auth/callback_page.hpp"
#include "auth/callback_request.hpp"
#include "platform/crypto_base64.hpp"
#include "platform/crypto_random.hpp"
#include "platform/crypto_sha256.hpp"
#include "platform/desktop_uri_launch.hpp"
#include "platform/socket_loopback.hpp"

namespace auth {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto sign_in_deadline = std::chrono::seconds(900);
constexpr auto accept_poll = std::chrono::milliseconds(40);
constexpr auto connection_deadline = std::chrono::seconds(2);
constexpr auto connection_io_limit = std::chrono::milliseconds(500);
constexpr std::size_t header_limit = 8192;
constexpr std::size_t read_chunk = 1024;
constexpr const char* cancelled_text = "Sign-in cancelled.";

// Turns standard base64 into the URL alphabet without padding: 32 bytes give 44 characters with
// one "=", so 43 remain.
std::string base64url(std::string_view bytes) {
    std::string text = platform::base64_encode(bytes);
    while (!text.empty() && text.back() == '=')
        text.pop_back();
    for (char& c : text) {
        if (c == '+')
            c = '-';
        else if (c == '/')
            c = '_';
    }
    return text;
}

// Serves as PKCE verifier, as state and as page nonce. Its 43 characters are the shortest verifier
// that PKCE allows, so fewer random bytes would not do.
std::string random_token() {
    const auto bytes = platform::random_32_bytes();
    return base64url(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string code_challenge(const std::string& verifier) {
    platform::Sha256 hasher;
    // The hash covers the verifier's text, not the 32 bytes behind it, because that text is what
    // the server receives in the exchange and hashes for comparison.
    hasher.update(verifier);
    const platform::Sha256Digest digest = hasher.finish();
    return base64url(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

std::string decimal(unsigned number) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return std::string(digits, end);
}

// Clears the sign-in's flag and address on every way out.
class Pending {
  public:
    explicit Pending(Runtime& runtime) : runtime_(runtime) {}
    // The address is cleared before the flag falls. The other way round, a new sign-in could start
    // in between and have its fresh address wiped by this one.
    ~Pending() {
        {
            auto url = runtime_.pending_url.lock();
            if (!url.poisoned())
                url->reset();
        }
        runtime_.signing_in.store(false);
    }
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;

  private:
    Runtime& runtime_;
};

// Filled in by sign_in and only read afterwards. `start_generation` is the runtime's counter at
// the start; a different value later means that this sign-in was cancelled.
struct Flow {
    std::string listener_address;
    std::string redirect_uri;
    std::string verifier;
    std::string state;
    std::uint64_t start_generation = 0;
};

// Only the challenge travels through the browser; the verifier stays here until exchange_code
// sends it. Encoding matters for the redirect address, whose ":" and "/" become "%3A" and "%2F".
std::string authorize_url(const Runtime& runtime, const Flow& flow) {
    return "https://" + runtime.cloud.web_host + "/oauth/authorize?" +
           form_encode({{"response_type", "code"},
                        {"client_id", runtime.cloud.client_id},
                        {"redirect_uri", flow.redirect_uri},
                        {"code_challenge", code_challenge(flow.verifier)},
                        {"code_challenge_method", "S256"},
                        {"state", flow.state}});
}

// Reads one request head; stops at its end, at the size limit, when the peer stops or fails, or
// at the connection's deadline.
std::string read_request(platform::LoopbackConnection& connection, Clock::time_point deadline) {
    std::string buffer;
    char chunk[read_chunk];
    // The size is tested before a read, not after it, so the buffer can pass the limit by almost
    // one chunk: 8191 bytes plus 1024 make 9215.
    while (buffer.find("\r\n\r\n") == std::string::npos && buffer.size() < header_limit &&
           Clock::now() < deadline) {
        const auto got = connection.read_some(chunk, sizeof chunk);
        if (!got || *got == 0)
            break;
        buffer.append(chunk, *got);
    }
    return buffer;
}

CallbackOutcome serve_connection(platform::LoopbackConnection connection, const Flow& flow) {
    // Two limits work together: each blocking read or write gets 500 ms, and the deadline stops a
    // peer that keeps sending a few bytes at a time. Connections are served one by one, so a slow
    // one would otherwise hold up the real callback.
    const auto deadline = Clock::now() + connection_deadline;
    connection.set_blocking_with_timeouts(connection_io_limit);
    const std::string request = read_request(connection, deadline);
    // A request that was cut short lacks its closing blank line and is therefore judged Rejected,
    // with no special case here.
    CallbackOutcome outcome = judge_callback(request, flow.listener_address, flow.state);
    (void)connection.write_all(
        callback_response(outcome.verdict == CallbackVerdict::Accepted, random_token()));
    // The outcome stands even if the page could not be written, since the code has already arrived
    // by then.
    return outcome;
}

// The code, or the text the sign-in ends with.
Result<std::string> wait_for_code(Runtime& runtime, platform::LoopbackListener& listener,
                                  const Flow& flow) {
    const auto deadline = Clock::now() + sign_in_deadline;
    for (;;) {
        // Tested on each round, so with no connection waiting a cancellation is noticed after
        // about one 40 ms pause.
        if (runtime.generation.load() != flow.start_generation)
            return fail(cancelled_text);
        if (Clock::now() >= deadline)
            return fail("Sign-in timed out. Start again.");
        auto accepted = listener.accept();
        if (accepted.outcome == platform::LoopbackListener::Accept::NothingWaiting) {
            std::this_thread::sleep_for(accept_poll);
            continue;
        }
        if (accepted.outcome == platform::LoopbackListener::Accept::Failed)
            return fail("The sign-in callback closed unexpectedly. Start again.");
        CallbackOutcome outcome = serve_connection(std::move(*accepted.connection), flow);
        if (outcome.verdict == CallbackVerdict::Ending)
            return fail(std::move(outcome.text));
        // A Rejected outcome falls through to the next round, so stray requests do not end the
        // wait.
        if (outcome.verdict == CallbackVerdict::Accepted)
            return std::move(outcome.text);
    }
}

Result<View> exchange_code(Runtime& runtime, const Flow& flow, const std::string& code) {
    // The session lock is taken before the process lock. Code that needs both should keep this
    // order, or two threads could wait for each other.
    auto slot = runtime.session.lock();
    if (slot.poisoned())
        return fail(session_unavailable_text);
    // The sign-in may have been cancelled while this thread waited for the session lock, so the
    // code is not spent in that case.
    if (runtime.generation.load() != flow.start_generation)
        return fail(cancelled_text);
    {
        const ProcessLock held = TRY(runtime.process_lock());
        Tokens tokens = TRY(token_request(runtime.cloud, {{"grant_type", "authorization_code"},
                                                          {"code", code},
                                                          {"redirect_uri", flow.redirect_uri},
                                                          {"code_verifier", flow.verifier}}));
        // The token request takes time, so the counter is read once more. Tokens issued for a
        // cancelled sign-in are revoked rather than kept, and the result of the revocation does
        // not change the answer.
        if (runtime.generation.load() != flow.start_generation) {
            (void)revoke(runtime.cloud, tokens.refresh_token);
            return fail(cancelled_text);
        }
        // Saved before the session is replaced: if storage fails, the function returns here and
        // the old session stays in place.
        TRY(runtime.save(tokens));
        // Turns a duration into a point in time: at 1000 with a lifetime of 3600 the session
        // expires at 4600.
        const std::uint64_t expires_at = now() + tokens.expires_in;
        *slot = Session{std::move(tokens), std::nullopt, expires_at};
    }
    auto profile = runtime.profile(*slot);
    // A missing profile does not undo the sign-in. The tokens are already saved, so the view
    // carries the error text and the call still succeeds.
    if (!profile)
        return runtime.view(std::nullopt, std::move(profile).error());
    // The profile call gets the slot and could have emptied it, hence the test.
    if (*slot)
        (*slot)->profile = *profile;
    return runtime.view(std::move(profile).take(), std::nullopt);
}

}  // namespace

Status open_browser(const std::string& url) {
    if (!platform::launch_default_for_uri(url))
        return fail(browser_failed_text);
    return {};
}

Result<View> Runtime::sign_in(bool manual) {
    // The exchange sets the flag and returns its old value in one step, so of two simultaneous
    // calls one is refused. That return comes before Pending exists, so the refused call does not
    // clear the flag of the running one.
    if (signing_in.exchange(true))
        return fail("Sign-in is already open in your browser.");
    Flow flow;
    // Read before the listener and the browser are opened, so a cancellation during those steps is
    // still seen.
    flow.start_generation = generation.load();
    const Pending pending(*this);
    std::optional<platform::LoopbackListener> listener =
        platform::LoopbackListener::bind_any_port();
    if (!listener)
        return fail("Could not create the local sign-in callback.");
    const std::optional<std::uint16_t> port = listener->port();
    if (!port)
        return fail("Could not determine sign-in callback port.");
    // The same text goes into the redirect address and is later compared with the Host header, so
    // both must be built from this one value.
    flow.listener_address = "127.0.0.1:" + decimal(*port);
    flow.redirect_uri = "http://" + flow.listener_address + "/callback";
    flow.verifier = random_token();
    flow.state = random_token();
    const std::string url = authorize_url(*this, flow);
    {
        // Published before the browser is launched, so that the address can be fetched or reopened
        // during the wait. The block releases the lock before that long wait begins; a poisoned
        // lock merely leaves the address unpublished.
        auto stored = pending_url.lock();
        if (!stored.poisoned())
            *stored = url;
    }
    // A manual sign-in skips the launch and relies on the address published above.
    if (!manual)
        TRY(open_browser(url));
    const std::string code = TRY(wait_for_code(*this, *listener, flow));
    // The code is in hand, so the port is given up before the slower exchange starts.
    listener->close();
    return exchange_code(*this, flow, code);
}

std::optional<std::string> auth_pending_url(AuthState& state) {
    auto url = state.runtime->pending_url.lock();
    // A poisoned lock looks the same to the caller as no sign-in in progress.
    if (url.poisoned())
        return std::nullopt;
    return *url;
}

Status auth_reopen_browser(AuthState& state) {
    std::string url;
    {
        auto pending = state.runtime->pending_url.lock();
        if (pending.poisoned())
            return fail("Sign-in is not available.");
        if (!*pending)
            return fail("Start sign-in first.");
        // Copied out so that the lock is free again before the browser is launched.
        url = **pending;
    }
    return open_browser(url);
}

}  // namespace auth
