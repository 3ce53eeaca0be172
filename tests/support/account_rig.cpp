/*
 * Starts the test host against a fake account service and carries commands to it. AccountRig sets
 * up the home, the keyring and the servers first, then start_host turns them into arguments and an
 * environment for an AccountHost. That constructor picks a port, adds --serve and returns only
 * once the host reports serving there. Afterwards call blocks for its answer, while call_over_http
 * returns a future, so a waiting command does not hold up the others.
 */
#include "support/account_rig.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "support/file_content.hpp"
#include "support/loopback_client.hpp"

namespace testing_support {

namespace {

constexpr int kServeAttempts = 5;
constexpr auto kServeLimit = std::chrono::seconds(20);
constexpr auto kHttpAnswerLimit = std::chrono::seconds(120);

// A port free a moment ago; the host's own bind decides, and a lost race is tried again.
std::uint16_t recently_free_port() {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in address is still zero, so bind lets the kernel choose one. getsockname then
    // writes the chosen port back into address, using length as the buffer size on the way in.
    socklen_t length = sizeof address;
    if (probe < 0 || ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no free port");
    ::close(probe);
    return ntohs(address.sin_port);
}

std::string ipc_request(std::uint16_t port, const std::string& body) {
    return "POST /ipc HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

AccountHost::AccountHost(const std::vector<std::string>& arguments,
                         const std::filesystem::path& home,
                         const std::map<std::string, std::string>& environment) {
    for (int attempt = 0; attempt < kServeAttempts; ++attempt) {
        const std::uint16_t port = recently_free_port();
        // Copied afresh on each attempt, so the port of a failed attempt does not stay among the
        // arguments.
        std::vector<std::string> with_serve = arguments;
        with_serve.insert(with_serve.end(), {"--serve", std::to_string(port)});
        host_.emplace(with_serve, home, environment);
        // The host says so only once its own bind succeeded: then the port is its own.
        if (host_->wait_for_error_text("serving http://127.0.0.1:" + std::to_string(port) + "/",
                                       kServeLimit)) {
            serve_port_ = port;
            return;
        }
        host_.reset();
    }
    throw std::runtime_error("the test host could not serve on a free port");
}

nlohmann::json AccountHost::call(std::string_view command, const nlohmann::json& arguments) {
    // Omitted arguments arrive as a JSON null, and the request then carries an empty object
    // instead. A command sent without arguments therefore has "args": {}.
    const nlohmann::json request{
        {"cmd", command}, {"args", arguments.is_null() ? nlohmann::json::object() : arguments}};
    const std::string answer = host_->request(request.dump());
    if (answer.empty())
        throw std::runtime_error("the test host did not answer " + std::string(command));
    return nlohmann::json::parse(answer);
}

std::future<nlohmann::json> AccountHost::call_over_http(std::string command,
                                                        nlohmann::json arguments) {
    const nlohmann::json request{
        {"cmd", command}, {"args", arguments.is_null() ? nlohmann::json::object() : arguments}};
    // The port and the serialised body are copied into the lambda, so the thread never touches
    // this object. The future comes from std::async, so destroying it without waiting blocks until
    // the exchange has ended.
    const std::uint16_t port = serve_port_;
    return std::async(std::launch::async, [port, body = request.dump()] {
        const auto answer =
            parse_http_answer(exchange(port, ipc_request(port, body), kHttpAnswerLimit));
        // A failed transport becomes an ordinary value under the key "transport", so a test
        // comparing answers sees it. A body that is not JSON throws from the future's get().
        if (!answer || answer->status != 200)
            return nlohmann::json{{"transport", "no answer over POST /ipc"}};
        return nlohmann::json::parse(answer->body);
    });
}

void AccountHost::advance_clock(std::chrono::milliseconds span) {
    const nlohmann::json answer = call("advance_clock", {{"milliseconds", span.count()}});
    if (answer != nlohmann::json{{"ok", nullptr}})
        throw std::runtime_error("the test host did not advance its clock: " + answer.dump());
}

// Members are built in the order the class declares them, so home_ exists before the three that
// use its path, and it is destroyed after them.
AccountRig::AccountRig()
    : keyring_(std::make_unique<KeyringSession>(home_.path())),
      browser_(std::make_unique<HttpsRecorder>(home_.path())),
      server_(std::make_unique<FakeAccountServer>(home_.path() / "account-server")) {}

std::unique_ptr<AccountHost> AccountRig::start_host(
    const std::map<std::string, std::string>& environment,
    const std::vector<std::string>& extra_arguments) {
    // The keyring's environment is the base and the caller's entries replace those of the same
    // name.
    std::map<std::string, std::string> merged = keyring_->environment();
    for (const auto& [name, value] : environment)
        merged[name] = value;
    std::filesystem::path ca_file = server_->ca_file();
    if (extra_ca_) {
        // The host gets a single --cloud-ca file, so both certificates are joined into one. This
        // happens at each start, so trust_also has to be called before start_host.
        ca_file = home_.path() / "trusted-ca.pem";
        write_file(ca_file, read_file(server_->ca_file()) + read_file(*extra_ca_));
    }
    std::vector<std::string> arguments{"--data-dir",    data().string(), "--cloud-api",
                                       server_->host(), "--cloud-web",   server_->host(),
                                       "--cloud-ca",    ca_file.string()};
    arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
    return std::make_unique<AccountHost>(arguments, home_.path(), merged);
}

std::string AccountRig::service() {
    return std::string(CORVANTA_APP_IDENTIFIER) + ".oauth";
}

std::string AccountRig::client_id() {
    return CORVANTA_CLOUD_CLIENT_ID;
}

std::optional<std::string> AccountRig::stored_secret() {
    const ProgramRun lookup =
        keyring_->secret_tool({"lookup", "service", service(), "account", client_id()});
    // A missing item and a failed lookup both end as nullopt; the exit code is not told apart
    // further.
    if (lookup.exit_code != 0)
        return std::nullopt;
    return lookup.output;
}

void AccountRig::store_secret(const std::string& secret) {
    // The service and account attributes must equal those in stored_secret, or the lookup would
    // not find this item.
    const ProgramRun stored =
        keyring_->secret_tool({"store", "--label=" + client_id() + "." + service(), "xdg:schema",
                               service(), "service", service(), "account", client_id()},
                              secret);
    if (stored.exit_code != 0)
        throw std::runtime_error("secret-tool could not store the item");
}

}  // namespace testing_support
