#include "assistant/support_receiver.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "support/file_content.hpp"
#include "support/temp_folder.hpp"

namespace receiver_test {

namespace {

std::vector<std::string> settings_answers(int count, const std::vector<std::string>& more) {
    std::vector<std::string> answers(static_cast<std::size_t>(count), a4_settings);
    answers.insert(answers.end(), more.begin(), more.end());
    return answers;
}

std::string decode_base64(const std::string& text) {
    static const std::string digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (const char c : text) {
        const auto at = digits.find(c);
        if (at == std::string::npos)
            continue;
        value = value << 6 | static_cast<unsigned>(at);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((value >> bits) & 0xff));
        }
    }
    return out;
}

std::string run_command(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run " + command);
    std::string output;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    ::pclose(pipe);
    return output;
}

}  // namespace

std::string base64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], digits[v & 63]};
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += {digits[v >> 18], digits[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], '='};
    }
    return out;
}

Reply run_device(Json spec) {
    testing_support::TempFolder folder;
    const auto input = folder.path() / "spec.json";
    std::ofstream(input) << spec.dump();
    const std::string output =
        run_command(std::string("python3 ") + CORVANTA_PAIRED_DEVICE + " < " + input.string());
    const Json answer = Json::parse(output);
    Reply reply;
    reply.error = answer.value("error", "");
    reply.pinned = answer.value("pinned", false);
    reply.seconds = answer.value("seconds", 0.0);
    reply.answer_seconds = answer.value("answer_seconds", 0.0);
    reply.version = answer.value("version", "");
    reply.reused = answer.value("reused", false);
    const std::string raw = decode_base64(answer.value("response", ""));
    const auto blank = raw.find("\r\n\r\n");
    reply.head = blank == std::string::npos ? raw : raw.substr(0, blank + 4);
    reply.body = blank == std::string::npos ? "" : raw.substr(blank + 4);
    return reply;
}

std::string request_text(const std::string& method, const std::string& target,
                         const std::vector<std::pair<std::string, std::string>>& headers,
                         const std::string& body) {
    std::string text = method + " " + target + " HTTP/1.1\r\n";
    for (const auto& [name, value] : headers)
        text += name + ": " + value + "\r\n";
    return text + "\r\n" + body;
}

std::string head_for(int status, const std::string& reason, std::size_t length) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(length) +
           "\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n";
}

std::uint16_t unused_port() {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

Receiver::Receiver(int preset_count, const std::vector<std::string>& more_answers)
    : session_(settings_answers(preset_count, more_answers)) {
    for (int i = 0; i < preset_count; ++i) {
        const Json created = session_.new_preset("Office A4 " + std::to_string(i), "office");
        const std::string id = created.at("id");
        session_.ok("open_print_settings", {{"presetId", id}});
        preset_ids_.push_back(id);
    }
}

Json Receiver::start(const Json& extra) {
    // Another process may take a port between the probe and the bind: try again on another.
    for (int attempt = 0; attempt < 20; ++attempt) {
        port_ = unused_port();
        Json arguments{{"port", port_}, {"allowLan", false}, {"presetIds", preset_ids_}};
        arguments.update(extra);
        const Json answer = session_.call("assistant_start", arguments);
        const std::string error = answer.value("error", "");
        if (error.find("Address already in use") != std::string::npos)
            continue;
        if (answer.contains("ok"))
            pairing_ = answer.at("ok").at("pairing");
        return answer;
    }
    throw std::runtime_error("no free port");
}

Reply Receiver::send(const std::string& raw, const Json& spec) {
    Json full{
        {"port", port_}, {"fingerprint", fingerprint()}, {"steps", {{{"data", base64(raw)}}}}};
    full.update(spec);
    Reply reply = run_device(full);
    // What answered must be our own receiver.
    if (full.value("mode", "tls") == "tls" && reply.error.empty()) {
        EXPECT_TRUE(reply.pinned) << "another server answers on port " << port_;
    }
    return reply;
}

Reply Receiver::get(const std::string& target) {
    return send(request_text("GET", target, {{"Authorization", bearer()}}));
}

Reply Receiver::post(const std::string& target, const std::string& body,
                     const std::vector<std::pair<std::string, std::string>>& extra_headers) {
    std::vector<std::pair<std::string, std::string>> headers{
        {"Authorization", bearer()}, {"Content-Length", std::to_string(body.size())}};
    headers.insert(headers.end(), extra_headers.begin(), extra_headers.end());
    return send(request_text("POST", target, headers, body));
}

std::string Receiver::last_error() const {
    return testing_support::read_file(data() / "assistant-last-error.txt");
}

}  // namespace receiver_test
