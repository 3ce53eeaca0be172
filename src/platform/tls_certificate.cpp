/*
 * Makes a fresh P-256 key and an X.509 certificate signed with that same key, and returns both as
 * DER bytes. The certificate is filled in field by field and signed last; then the certificate and
 * the key pass through one shared encoder. OpenSSL objects live in owning pointers, so a failure
 * at any step frees what was made before it. Each failed OpenSSL call is reported with the text
 * from the thread's error queue.
 */
#include "platform/tls_certificate.hpp"

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

#include "platform/crypto_sha256.hpp"
#include "platform/tls_error.hpp"

namespace platform {

namespace {

// One deleter for all the OpenSSL types used here; overload resolution picks the matching free
// function.
struct Free {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(X509* certificate) const { X509_free(certificate); }
    void operator()(X509_EXTENSION* extension) const { X509_EXTENSION_free(extension); }
    void operator()(PKCS8_PRIV_KEY_INFO* info) const { PKCS8_PRIV_KEY_INFO_free(info); }
    void operator()(BIGNUM* number) const { BN_free(number); }
    void operator()(ASN1_INTEGER* number) const { ASN1_INTEGER_free(number); }
};
template <class T>
using Owned = std::unique_ptr<T, Free>;

// Written as YYYYMMDDHHMMSSZ. ASN1_TIME_set_string_X509 stores 1975 as UTCTime and 4096 as
// GeneralizedTime, because X.509 uses the two-digit-year form through 2049.
constexpr const char* not_before = "19750101000000Z";
constexpr const char* not_after = "40960101000000Z";
constexpr int serial_length = 20;

// i2d's two-call form: the length first, then the bytes.
template <class T, class Encode>
Result<std::vector<std::uint8_t>> der_of(T* object, Encode encode) {
    const int length = encode(object, nullptr);
    if (length <= 0)
        return fail(tls_error_text());
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    // i2d moves the pointer it is given past the bytes written, so it gets a copy of the start
    // address.
    unsigned char* out = bytes.data();
    if (encode(object, &out) != length)
        return fail(tls_error_text());
    return bytes;
}

// The serial depends on the public key alone, so the same key gives the same serial.
Status set_serial(X509* certificate, EVP_PKEY* key) {
    const auto public_key =
        TRY(der_of(key, [](EVP_PKEY* k, unsigned char** out) { return i2d_PUBKEY(k, out); }));
    Sha256 digest;
    digest.update(public_key);
    Sha256Digest serial = digest.finish();
    // A first byte of 0xC3 becomes 0x43. With the top bit set, DER would put a zero byte in front
    // to keep the number positive, making 21 bytes where X.509 allows 20.
    serial[0] &= 0x7f;
    Owned<BIGNUM> number(BN_bin2bn(serial.data(), serial_length, nullptr));
    if (!number)
        return fail(tls_error_text());
    Owned<ASN1_INTEGER> integer(BN_to_ASN1_INTEGER(number.get(), nullptr));
    if (!integer || X509_set_serialNumber(certificate, integer.get()) != 1)
        return fail(tls_error_text());
    return {};
}

Status set_names(X509* certificate, const std::string& common_name) {
    // This points into the certificate, which keeps ownership, so it must not be freed here.
    X509_NAME* name = X509_get_subject_name(certificate);
    const auto* text = reinterpret_cast<const unsigned char*>(common_name.c_str());
    // A length of -1 makes OpenSSL measure the text up to its first NUL; the next -1 appends the
    // entry, and 0 starts a new name component. OpenSSL refuses a common name of more than 64
    // characters.
    if (X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, text, -1, -1, 0) != 1 ||
        X509_set_issuer_name(certificate, name) != 1)
        return fail(tls_error_text());
    return {};
}

Status set_validity(X509* certificate) {
    if (ASN1_TIME_set_string_X509(X509_getm_notBefore(certificate), not_before) != 1 ||
        ASN1_TIME_set_string_X509(X509_getm_notAfter(certificate), not_after) != 1)
        return fail(tls_error_text());
    return {};
}

Status add_dns_name(X509* certificate, const std::string& dns_name) {
    const std::string value = "DNS:" + dns_name;
    Owned<X509_EXTENSION> extension(
        X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, value.c_str()));
    // X509_add_ext stores a copy, so the extension made here is still freed by its owner.
    if (!extension || X509_add_ext(certificate, extension.get(), -1) != 1)
        return fail(tls_error_text());
    return {};
}

Result<Owned<X509>> signed_certificate(EVP_PKEY* key, const std::string& common_name,
                                       const std::string& dns_name) {
    Owned<X509> certificate(X509_new());
    if (!certificate || X509_set_version(certificate.get(), X509_VERSION_3) != 1 ||
        X509_set_pubkey(certificate.get(), key) != 1)
        return fail(tls_error_text());
    TRY(set_serial(certificate.get(), key));
    TRY(set_names(certificate.get(), common_name));
    TRY(set_validity(certificate.get()));
    TRY(add_dns_name(certificate.get(), dns_name));
    // The signature covers the fields set above, so signing comes after them. X509_sign returns
    // the signature's size, not 1, on success.
    if (X509_sign(certificate.get(), key, EVP_sha256()) <= 0)
        return fail(tls_error_text());
    return certificate;
}

}  // namespace

Result<SelfSignedCertificate> make_self_signed_certificate(const std::string& common_name,
                                                           const std::string& dns_name) {
    Owned<EVP_PKEY> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!key)
        return fail(tls_error_text());
    Owned<X509> certificate = TRY(signed_certificate(key.get(), common_name, dns_name));
    // Wraps the key in the PKCS#8 structure, which names the key's algorithm next to the key
    // itself.
    Owned<PKCS8_PRIV_KEY_INFO> info(EVP_PKEY2PKCS8(key.get()));
    if (!info)
        return fail(tls_error_text());
    SelfSignedCertificate made;
    made.certificate = TRY(
        der_of(certificate.get(), [](X509* c, unsigned char** out) { return i2d_X509(c, out); }));
    made.key = TRY(der_of(info.get(), [](PKCS8_PRIV_KEY_INFO* k, unsigned char** out) {
        return i2d_PKCS8_PRIV_KEY_INFO(k, out);
    }));
    return made;
}

}  // namespace platform
