#pragma once
// The receiver's long-lived identity: server id, bearer token and the self-signed certificate with
// its key, kept in "assistant-private/identity.json" (folder 0700, file 0600) and created once.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "platform/result.hpp"
#include "platform/tls_server.hpp"

namespace assistant {

inline constexpr std::string_view private_folder = "assistant-private";
inline constexpr std::string_view identity_file = "identity.json";
inline constexpr std::string_view unreadable_identity_text =
    "Assistant identity is unreadable. Preserve it and contact support.";
// What the certificate names; no client checks either, they pin the fingerprint.
inline constexpr std::string_view certificate_common_name = "CORVANTA Print Assistant";
inline constexpr std::string_view certificate_host_name = "corvanta-print.local";

struct Identity {
    std::string server_id;
    std::string token;
    std::vector<std::uint8_t> certificate;  // X.509 DER
    std::vector<std::uint8_t> key;          // PKCS#8 DER
};

// Reads the identity, or creates and stores a new one when the file is absent. An existing file is
// never replaced, even when it is unreadable.
Result<Identity> identity(const std::filesystem::path& data_dir);

// Lowercase hexadecimal SHA-256 of the certificate's DER bytes.
std::string fingerprint(const Identity& identity);

Result<std::shared_ptr<const platform::TlsServerConfig>> tls_config(const Identity& identity);

}  // namespace assistant

template <>
struct json::Record<assistant::Identity> {
    static constexpr std::string_view name = "Identity";
    static auto fields() {
        using I = assistant::Identity;
        return std::tuple{
            json::required("serverId", &I::server_id), json::required("token", &I::token),
            json::required("certificate", &I::certificate), json::required("key", &I::key)};
    }
};
