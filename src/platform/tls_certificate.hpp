#pragma once
// A self-signed server certificate: ECDSA P-256 key, signed with ECDSA-SHA256, one common name as
// subject and issuer, one DNS subject alternative name, valid from 1975 to 4096.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/result.hpp"

namespace platform {

struct SelfSignedCertificate {
    std::vector<std::uint8_t> certificate;  // X.509, DER
    std::vector<std::uint8_t> key;          // PKCS#8, DER
};

// The serial number is the first 20 bytes of the SHA-256 digest of the SubjectPublicKeyInfo DER,
// with the highest bit cleared so that it reads as a positive integer. Failures answer OpenSSL's
// error text.
Result<SelfSignedCertificate> make_self_signed_certificate(const std::string& common_name,
                                                           const std::string& dns_name);

}  // namespace platform
