#pragma once
// A running receiver in the test host with one ready A4 preset on the office queue, and paired
// devices that talk to it over loopback.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/manual_session.hpp"

namespace receiver_test {

using Json = nlohmann::json;

// Office A4 as the queue's whole device pixels give it.
inline constexpr double office_a4_width_mm = 209.97;
inline constexpr double office_a4_height_mm = 297.01;

// The driver-settings dialog answer for A4, and for the photo device's 6x8 inch paper.
inline const std::string a4_settings =
    R"({"kind": "print_settings", "ok": true, "options": {"media": "iso_a4_210x297mm", "copies": "1"}})";
inline const std::string photo_6x8_settings =
    R"({"kind": "print_settings", "ok": true, "options": {"media": "na_index-4x6-ext_6x8in", "copies": "1"}})";

// What a device received: the head up to the blank line and the body after it.
struct Reply {
    std::string head;
    std::string body;
    std::string error;  // the device's own failure, if any
    bool pinned = false;
    double seconds = 0;
    double answer_seconds = 0;  // from the first request byte to the first answer byte
    std::string version;        // the TLS version agreed
    bool reused = false;        // the (last) connection resumed a session
    Json json() const { return Json::parse(body); }
};

// Runs paired_device.py with `spec` (see there); `port` and `fingerprint` are filled in.
Reply run_device(Json spec);

// A request as a device writes it: the request line, the headers in order, the blank line, body.
std::string request_text(const std::string& method, const std::string& target,
                         const std::vector<std::pair<std::string, std::string>>& headers,
                         const std::string& body = "");

std::string base64(const std::string& bytes);

// The head the receiver writes for a body of `length` bytes.
std::string head_for(int status, const std::string& reason, std::size_t length);

class Receiver {
  public:
    // A host with `preset_count` ready office A4 presets, and the answers of later dialogs.
    explicit Receiver(int preset_count = 1, const std::vector<std::string>& more_answers = {});

    manual::Session& session() { return session_; }
    const std::vector<std::string>& preset_ids() const { return preset_ids_; }
    const std::filesystem::path& data() const { return session_.data(); }

    // assistant_start on a free loopback port; its answer.
    Json start(const Json& extra = Json::object());
    Json stop() { return session_.call("assistant_stop", Json::object()); }
    std::uint16_t port() const { return port_; }
    const Json& pairing() const { return pairing_; }
    std::string token() const { return pairing_.at("token"); }
    std::string fingerprint() const { return pairing_.at("fingerprint"); }

    // One request over TLS with the pairing's token unless `headers` says otherwise.
    Reply send(const std::string& raw, const Json& spec = Json::object());
    Reply get(const std::string& target);
    Reply post(const std::string& target, const std::string& body,
               const std::vector<std::pair<std::string, std::string>>& extra_headers);
    std::string bearer() const { return "Bearer " + token(); }
    std::string last_error() const;

  private:
    manual::Session session_;
    std::vector<std::string> preset_ids_;
    std::uint16_t port_ = 0;
    Json pairing_;
};

// A port no one listens on now (the receiver's start checks that it still is).
std::uint16_t unused_port();

}  // namespace receiver_test
