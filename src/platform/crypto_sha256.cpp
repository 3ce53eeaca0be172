/*
 * Computes SHA-256 through OpenSSL's EVP interface. The constructor allocates a context and starts
 * a digest, updates feed it, and finishing reads the result and starts the next digest on the same
 * context. The one-shot and file helpers each use a hasher of their own.
 */
#include "platform/crypto_sha256.hpp"

#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <vector>

#include "platform/system_error.hpp"

namespace platform {

// Defined here so that the header needs no OpenSSL types.
struct Sha256::Context {
    struct Free {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> evp;
};

namespace {

constexpr std::size_t file_piece_bytes = 65536;

// These EVP calls return 1 for success.
void check(int openssl_result) {
    if (openssl_result != 1)
        throw std::bad_alloc();
}

void start(EVP_MD_CTX* context) {
    check(EVP_DigestInit_ex(context, EVP_sha256(), nullptr));
}

}  // namespace

Sha256::Sha256() : context_(std::make_unique<Context>()) {
    context_->evp.reset(EVP_MD_CTX_new());
    if (!context_->evp)
        throw std::bad_alloc();
    start(context_->evp.get());
}

// Defaulted here, where Context is complete, because unique_ptr needs the full type to delete it.
Sha256::~Sha256() = default;

void Sha256::update(std::span<const std::uint8_t> bytes) {
    check(EVP_DigestUpdate(context_->evp.get(), bytes.data(), bytes.size()));
}

void Sha256::update(std::string_view bytes) {
    check(EVP_DigestUpdate(context_->evp.get(), bytes.data(), bytes.size()));
}

Sha256Digest Sha256::finish() {
    Sha256Digest digest{};
    unsigned int length = 0;
    check(EVP_DigestFinal_ex(context_->evp.get(), digest.data(), &length));
    // A finished EVP context takes no more data until it is initialised again.
    start(context_->evp.get());
    return digest;
}

std::string Sha256::finish_hex() {
    return to_hex(finish());
}

std::string to_hex(const Sha256Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(digest.size() * 2);
    // High half first: 0xA7 becomes "a7".
    for (std::uint8_t byte : digest) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
    Sha256 hasher;
    hasher.update(bytes);
    return hasher.finish_hex();
}

std::string sha256_hex(std::string_view bytes) {
    Sha256 hasher;
    hasher.update(bytes);
    return hasher.finish_hex();
}

Result<Sha256Digest> sha256_of_file(int descriptor) {
    // The descriptor must be seekable; a pipe fails here.
    if (::lseek(descriptor, 0, SEEK_SET) < 0)
        return fail(last_system_error_text());
    Sha256 hasher;
    std::vector<std::uint8_t> piece(file_piece_bytes);
    for (;;) {
        const ssize_t count = ::read(descriptor, piece.data(), piece.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return fail(last_system_error_text());
        // Zero means end of file, so an empty file yields the digest of no bytes.
        if (count == 0)
            return hasher.finish();
        hasher.update(std::span(piece.data(), static_cast<std::size_t>(count)));
    }
}

}  // namespace platform
