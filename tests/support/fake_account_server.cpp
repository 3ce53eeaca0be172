/*
 * Starts the Python server as a child process, proves that the port it reports is really its own,
 * then steers it through the child's pipes. Each command goes out as one JSON object on one line,
 * and one line of output is read back as its answer. Nothing here takes a lock, so only one thread
 * at a time may use an object.
 */
#include "support/fake_account_server.hpp"

#include <random>
#include <stdexcept>

#include "platform/curl_http.hpp"

namespace testing_support {

namespace {

constexpr auto kAnswerLimit = std::chrono::seconds(30);

std::string owner_token() {
    std::random_device source;
    std::string token;
    for (int i = 0; i < 4; ++i)
        token += std::to_string(source());
    return token;
}

std::vector<std::string> server_command(const std::filesystem::path& folder,
                                        const std::string& token) {
    return {"python3", std::string(CORVANTA_TEST_SUPPORT_DIR) + "/fake_account_server.py",
            folder.string(), token};
}

nlohmann::json reply_command(const char* op, const std::string& path, const ScriptedReply& reply) {
    // Made an array from the start, so that no headers goes out as [] and not as null. Pairs keep
    // order and repeats: two Set-Cookie headers stay two entries, where an object would keep one.
    nlohmann::json headers = nlohmann::json::array();
    for (const auto& [name, value] : reply.headers)
        headers.push_back({name, value});
    return {{"op", op},           {"path", path},       {"status", reply.status},
            {"body", reply.body}, {"headers", headers}, {"delay", reply.delay_seconds},
            {"drop", reply.drop}};
}

}  // namespace

// The token is drawn once and handed on, because the other constructor needs the same one twice:
// for the server's command line and to compare with the answer.
FakeAccountServer::FakeAccountServer(const std::filesystem::path& folder)
    : FakeAccountServer(folder, owner_token()) {}

FakeAccountServer::FakeAccountServer(const std::filesystem::path& folder, const std::string& token)
    : server_(server_command(folder, token), {{"PATH", "/usr/bin:/bin"}, {"LANG", "C.UTF-8"}}) {
    const auto ready = server_.read_line(kAnswerLimit);
    if (!ready)
        throw std::runtime_error("the fake account server did not start");
    const nlohmann::json started = nlohmann::json::parse(*ready);
    port_ = started.at("port").get<std::uint16_t>();
    ca_file_ = started.at("ca").get<std::string>();
    // Only this server knows the token; a port taken by anything else answers something else.
    platform::HttpClientOptions options;
    options.ca_file = ca_file_;
    auto client = platform::HttpClient::create(options);
    // Uses port_ through host(), so it must come after the start line is parsed. A client that
    // could not be made becomes a failed answer, and the one test below covers both.
    auto answer = client ? client->send({"GET", "https://" + host() + "/__owner", {}, {}})
                         : Result<platform::HttpResponse>(fail(client.error()));
    if (!answer || answer->status != 200 || answer->body != token)
        throw std::runtime_error("what answers on the fake account server's port is not it");
}

std::string FakeAccountServer::host() const {
    return "127.0.0.1:" + std::to_string(port_);
}

// dump() without an indent escapes newlines inside strings, so a request stays on one line. The
// answer is awaited even where the caller drops it: reply() returns only after the server has
// answered. Throws when no line comes within kAnswerLimit.
nlohmann::json FakeAccountServer::command(const nlohmann::json& request) {
    if (!server_.write(request.dump() + "\n"))
        throw std::runtime_error("the fake account server has gone");
    const auto line = server_.read_line(kAnswerLimit);
    if (!line)
        throw std::runtime_error("the fake account server did not answer");
    return nlohmann::json::parse(*line);
}

void FakeAccountServer::reply(const std::string& path, const ScriptedReply& reply) {
    command(reply_command("reply", path, reply));
}

void FakeAccountServer::default_reply(const std::string& path, const ScriptedReply& reply) {
    command(reply_command("default", path, reply));
}

nlohmann::json FakeAccountServer::log() {
    return command({{"op", "log"}}).at("log");
}

// Fetches the whole log on each call and compares paths exactly; with no match the result is an
// empty array, so size() is 0.
nlohmann::json FakeAccountServer::requests_to(const std::string& path) {
    nlohmann::json matching = nlohmann::json::array();
    for (const auto& entry : log()) {
        if (entry.at("path") == path)
            matching.push_back(entry);
    }
    return matching;
}

void FakeAccountServer::clear_log() {
    command({{"op", "clear"}});
}

void FakeAccountServer::reset() {
    command({{"op", "reset"}});
}

}  // namespace testing_support
