/*
 * Sets up one temporary folder as a whole update scene and drives a test host against it.
 * UpdateWorld makes the keys, certificate and server first; serve() or serve_installer() then puts
 * a signed file in the served folder, offer() publishes it in the first endpoint's manifest, and
 * start_host() launches a host with the matching options. The free functions talk to that host:
 * answer() and ok_value() through its request lines, ipc_answer() and ipc_ok() through HTTP on a
 * loopback port. Failures to answer are thrown, while watch_until() reports a timeout only through
 * what it returns.
 */
#include "updates/support_update_host.hpp"

#include <algorithm>
#include <thread>

#include "support/file_content.hpp"

namespace update_fixtures {

// Members are built in the order of their declaration: the folder first, since the others write
// into it, and the server last, since it needs the certificate. Destruction runs the other way
// round, so the server has ended before its folder is removed.
UpdateWorld::UpdateWorld()
    : keys_(make_keys(folder_.path() / "keys")),
      certificate_(make_certificate(folder_.path() / "tls")),
      server_(std::make_unique<FakeUpdateServer>(certificate_, folder_.path() / "served")) {
    std::filesystem::create_directories(data());
}

std::string UpdateWorld::serve(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const auto path = root() / "served" / name;
    // The file must be written before it is signed, because minisign reads it from disk. The
    // signature file is left beside it in the served folder.
    testing_support::write_file(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return sign(keys_, path);
}

std::string UpdateWorld::serve_installer(const std::string& name, const Identity& identity) {
    // Each name gets its own build folder, which keeps scripts and objects out of the served
    // folder and lets several installers exist side by side.
    return serve(name, make_installer(root() / "build" / name, identity));
}

std::vector<std::uint8_t> UpdateWorld::served(const std::string& name) const {
    return testing_support::read_bytes(root() / "served" / name);
}

void UpdateWorld::offer(const std::string& version, const std::string& url,
                        const std::string& signature) {
    // Replaces an earlier offer. The second endpoint's manifest is not touched.
    server_->set_manifest(1, manifest(version, url, signature));
}

void UpdateWorld::turn_automatic_off() const {
    testing_support::write_file(data() / "update-preferences.json", R"({"automatic":false})");
}

std::vector<std::string> UpdateWorld::host_arguments(const std::vector<std::string>& extra) const {
    // The order of the endpoints counts: the first is the one offer() fills. Both places are
    // taken, and the test host's option parser accepts --update-endpoint at most twice, so extra
    // cannot bring another.
    std::vector<std::string> arguments{
        "--data-dir",        data().string(),      "--update-endpoint", server_->endpoint(1),
        "--update-endpoint", server_->endpoint(2), "--update-ca",       certificate_.cert.string(),
        "--update-pubkey",   keys_.pubkey};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

std::unique_ptr<testing_support::TestHost> UpdateWorld::start_host(
    const std::vector<std::string>& extra,
    const std::map<std::string, std::string>& environment) const {
    return std::make_unique<testing_support::TestHost>(host_arguments(extra), root() / "home",
                                                       environment);
}

nlohmann::json answer(testing_support::TestHost& host, const std::string& line) {
    // An empty text means there was no answer. It is tested here so that the error names the
    // request instead of being a JSON parse error.
    const std::string text = host.request(line);
    if (text.empty())
        throw std::runtime_error("the host did not answer " + line);
    return nlohmann::json::parse(text);
}

nlohmann::json ok_value(testing_support::TestHost& host, const std::string& line) {
    const nlohmann::json reply = answer(host, line);
    // The test has to come before the lookup: operator[] on a const JSON object requires the key
    // to exist.
    if (!reply.contains("ok"))
        throw std::runtime_error("the host refused " + line + ": " + reply.dump());
    return reply["ok"];
}

nlohmann::json status_of(testing_support::TestHost& host) {
    return ok_value(host, R"({"cmd":"update_status"})");
}

std::vector<nlohmann::json> watch_until(const std::function<nlohmann::json()>& status,
                                        const std::vector<std::string>& final_phases,
                                        std::chrono::seconds limit) {
    // Repeated equal statuses are all kept. With a limit of 1 s there are at most 20 entries, and
    // with a limit of 0 there are none. A timeout does not throw, so the caller must look at the
    // last phase.
    std::vector<nlohmann::json> seen;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        seen.push_back(status());
        // Each status needs a string under "phase"; a missing one makes the conversion throw.
        const std::string phase = seen.back()["phase"];
        if (std::find(final_phases.begin(), final_phases.end(), phase) != final_phases.end())
            return seen;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return seen;
}

std::vector<std::string> file_names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // With an error code given, a folder that cannot be opened yields the end iterator instead of
    // an exception, hence an empty list. The sort is needed because directory order is
    // unspecified.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace update_fixtures

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace update_fixtures {

namespace {

// Answers a connected socket that the caller must close, or -1 with nothing left open.
int connect_loopback(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::uint16_t free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, which asks the kernel to pick one; getsockname then reads the choice.
    // Nothing holds the port once this returns, so use it at once.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

nlohmann::json ipc_answer(std::uint16_t port, const std::string& line) {
    // The host may not serve yet right after its start.
    int fd = connect_loopback(port);
    // After the first try come up to 200 more, 50 ms apart, so a host gets about 10 seconds to
    // begin serving.
    for (int attempt = 0; fd < 0 && attempt < 200; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        fd = connect_loopback(port);
    }
    if (fd < 0)
        throw std::runtime_error("the host does not serve on its port");
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    // Content-Length counts the bytes of the line, not its characters. Connection: close asks the
    // host to end the connection after its answer, which is what ends the read loop below.
    const std::string request =
        "POST /ipc HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nOrigin: " + origin +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(line.size()) +
        "\r\nConnection: close\r\n\r\n" + line;
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string response;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        response.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    // The body starts 4 bytes on, after the blank line that ends the headers. The HTTP status is
    // not looked at, so a refusal with a JSON body is returned like any other answer.
    const auto body = response.find("\r\n\r\n");
    if (body == std::string::npos)
        throw std::runtime_error("no answer over POST /ipc");
    return nlohmann::json::parse(response.substr(body + 4));
}

nlohmann::json ipc_ok(std::uint16_t port, const std::string& line) {
    // at() throws when the answer has no "ok", so a refusal fails the test here.
    return ipc_answer(port, line).at("ok");
}

}  // namespace update_fixtures
