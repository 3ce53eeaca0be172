#pragma once
// The scripted HTTPS account service of fake_account_server.py, run for one test: replies queued
// per path, every request logged with its form pairs, headers and times.
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.hpp"

namespace testing_support {

struct ScriptedReply {
    ScriptedReply(int status = 200, std::string body = {},
                  std::vector<std::pair<std::string, std::string>> headers = {},
                  double delay_seconds = 0, bool drop = false)
        : status(status),
          body(std::move(body)),
          headers(std::move(headers)),
          delay_seconds(delay_seconds),
          drop(drop) {}

    int status;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    double delay_seconds;
    bool drop;  // close the connection without answering
};

class FakeAccountServer {
  public:
    // Makes its test CA in `folder`; throws unless what answers on its port is this server.
    explicit FakeAccountServer(const std::filesystem::path& folder);

    std::uint16_t port() const { return port_; }
    std::string host() const;  // "127.0.0.1:PORT"
    const std::filesystem::path& ca_file() const { return ca_file_; }

    // `path` may name a method first ("PATCH /api/v1/…"): such replies answer that method only,
    // before those of the plain path.
    void reply(const std::string& path, const ScriptedReply& reply);
    void reply(const std::string& path, int status, std::string body) {
        reply(path, ScriptedReply(status, std::move(body)));
    }
    void default_reply(const std::string& path, const ScriptedReply& reply);
    nlohmann::json log();
    nlohmann::json requests_to(const std::string& path);
    void clear_log();
    // Forgets the log and every queued and default reply.
    void reset();

  private:
    FakeAccountServer(const std::filesystem::path& folder, const std::string& token);
    nlohmann::json command(const nlohmann::json& request);

    ChildProcess server_;
    std::uint16_t port_ = 0;
    std::filesystem::path ca_file_;
};

}  // namespace testing_support
