/*
 * Loads the receiver's identity from disk, or makes and stores one on first use. identity()
 * prepares the private folder, then goes either to read_identity or to create_identity;
 * fingerprint and tls_config work on the value it returns.
 */
#include "assistant/identity.hpp"

#include <system_error>

#include "assistant/token.hpp"
#include "platform/crypto_sha256.hpp"
#include "platform/file_private.hpp"
#include "platform/file_read.hpp"
#include "platform/system_error.hpp"
#include "platform/tls_certificate.hpp"
#include "state/atomic_write.hpp"

namespace assistant {

namespace {

// A failed look is reported as an error and not as "absent", because "absent" leads to
// create_identity, which writes to this path.
Result<bool> file_exists(const std::filesystem::path& path) {
    std::error_code error;
    const bool exists = std::filesystem::exists(path, error);
    if (error)
        return fail(platform::system_error_text(error.value()));
    return exists;
}

Result<Identity> read_identity(const std::filesystem::path& path) {
    const platform::FileContent content = platform::read_whole_file(path);
    if (content.error_number != 0)
        return fail(platform::system_error_text(content.error_number));
    // Content that does not parse ends in an error here and does not fall through to
    // create_identity, so the stored bytes stay for recovery.
    auto read = json::from_text<Identity>(content.bytes);
    if (!read)
        return fail(std::string(unreadable_identity_text));
    // Files written before the folder and file were made private become private now.
    TRY(platform::make_file_private(path));
    return read;
}

Result<Identity> create_identity(const std::filesystem::path& path) {
    platform::SelfSignedCertificate made = TRY(platform::make_self_signed_certificate(
        std::string(certificate_common_name), std::string(certificate_host_name)));
    Identity created;
    created.server_id = TRY(token());
    created.token = TRY(token());
    created.certificate = std::move(made.certificate);
    created.key = std::move(made.key);
    const std::string text = json::to_compact(created);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // The new identity is returned only once it is stored. Otherwise clients could pair with a
    // token and certificate that the next start no longer has. `bytes` points into `text`, which
    // must live until the write returns.
    TRY(state::atomic_write(platform::private_file_system(), path,
                            std::span<const std::uint8_t>(bytes, text.size())));
    return created;
}

}  // namespace

Result<Identity> identity(const std::filesystem::path& data_dir) {
    const std::filesystem::path folder = data_dir / private_folder;
    TRY(platform::create_private_folder(folder));
    const std::filesystem::path path = folder / identity_file;
    if (TRY(file_exists(path)))
        return read_identity(path);
    return create_identity(path);
}

// Depends on the certificate bytes alone, so it stays the same across starts as long as the stored
// file does; a new certificate breaks the match for clients that pinned the old one.
std::string fingerprint(const Identity& identity) {
    return platform::sha256_hex(identity.certificate);
}

Result<std::shared_ptr<const platform::TlsServerConfig>> tls_config(const Identity& identity) {
    return platform::TlsServerConfig::make(identity.certificate, identity.key);
}

}  // namespace assistant
