// The receiver's identity on disk: created once with private modes, read back unchanged, refused
// without being touched when damaged, and the certificate it carries.
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <regex>

#include "assistant/identity.hpp"
#include "platform/crypto_sha256.hpp"
#include "support/file_content.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;

// Keeps the permission bits and drops the file type that st_mode also holds. The structure starts
// zeroed, so a path that cannot be read gives 0 and matches none of the expected modes.
unsigned mode_of(const fs::path& path) {
    struct stat metadata {};
    ::stat(path.c_str(), &metadata);
    return metadata.st_mode & 07777;
}

class Identity : public ::testing::Test {
  protected:
    fs::path folder() const { return data.path() / "assistant-private"; }
    fs::path file() const { return folder() / "identity.json"; }
    testing_support::TempFolder data;
};

TEST_F(Identity, CreatedOncePrivateAndReadBackTheSame) {
    auto created = assistant::identity(data.path());
    ASSERT_TRUE(created) << created.error();
    // The folder and the file are open to their owner alone.
    EXPECT_EQ(mode_of(folder()), 0700u);
    EXPECT_EQ(mode_of(file()), 0600u);
    // 64 lower-case hex digits, the written form of 32 bytes.
    const std::regex hex64("[0-9a-f]{64}");
    EXPECT_TRUE(std::regex_match(created->server_id, hex64));
    EXPECT_TRUE(std::regex_match(created->token, hex64));
    EXPECT_NE(created->server_id, created->token);
    const std::string bytes = testing_support::read_file(file());
    // Fixes the order of the first fields and the form of the certificate, an array right after
    // the token. Position 0 ties the match to the start of the file.
    EXPECT_EQ(bytes.rfind(R"({"serverId":")" + created->server_id + R"(","token":")" +
                              created->token + R"(","certificate":[)",
                          0),
              0u);
    // No space anywhere: the JSON is written in its compact form.
    EXPECT_EQ(bytes.find(' '), std::string::npos);

    // The second call must load what the first one stored. The file is compared as well, which
    // shows that reading does not change its content.
    auto again = assistant::identity(data.path());
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->server_id, created->server_id);
    EXPECT_EQ(again->token, created->token);
    EXPECT_EQ(again->certificate, created->certificate);
    EXPECT_EQ(again->key, created->key);
    EXPECT_EQ(testing_support::read_file(file()), bytes);
    EXPECT_TRUE(assistant::tls_config(*again));
}

TEST_F(Identity, ExistingFilesAndFoldersBecomePrivate) {
    ASSERT_TRUE(assistant::identity(data.path()));
    ::chmod(folder().c_str(), 0755);
    ::chmod(file().c_str(), 0644);
    // The modes were loosened above, and this call finds an existing identity, so tightening them
    // cannot depend on creating the file.
    ASSERT_TRUE(assistant::identity(data.path()));
    EXPECT_EQ(mode_of(folder()), 0700u);
    EXPECT_EQ(mode_of(file()), 0600u);
}

TEST_F(Identity, DamagedFilesAreRefusedAndKept) {
    ASSERT_TRUE(assistant::identity(data.path()));
    const std::string good = testing_support::read_file(file());
    // Cuts the text before the key field and closes the object again, which leaves valid JSON with
    // one field missing.
    const std::string without_key = good.substr(0, good.find(",\"key\"")) + "}";
    const std::string repeated = "{\"token\":\"x\"," + good.substr(1);
    const std::string unreadable =
        "Assistant identity is unreadable. Preserve it and contact support.";
    // In turn: half a file, a missing key, a token given twice, an array in place of the object,
    // and a number too large for a byte. For the last, "256" goes directly before the first
    // certificate number: a DER certificate starts with 48, so 25648 is read.
    for (const std::string& damaged :
         {good.substr(0, good.size() / 2), without_key, repeated, std::string("[]"),
          good.substr(0, good.find("[") + 1) + "256" + good.substr(good.find("[") + 1)}) {
        testing_support::write_file(file(), damaged);
        auto read = assistant::identity(data.path());
        // A successful read becomes the word "read", so a failure shows plainly that the damage
        // was accepted.
        EXPECT_EQ(read ? std::string("read") : read.error(), unreadable) << damaged.substr(0, 80);
        EXPECT_EQ(testing_support::read_file(file()), damaged);
    }
    // The closing brace is replaced by one more field. An unknown field is no damage, and the
    // identity is still read.
    testing_support::write_file(file(), good.substr(0, good.size() - 1) + R"(,"extra":true})");
    EXPECT_TRUE(assistant::identity(data.path()));
}

TEST_F(Identity, TheCertificate) {
    const auto identity = assistant::identity(data.path());
    ASSERT_TRUE(identity);
    // d2i_X509 moves the pointer it is given past the bytes it has read, so it gets a separate
    // cursor.
    const unsigned char* cursor = identity->certificate.data();
    X509* certificate = d2i_X509(nullptr, &cursor, static_cast<long>(identity->certificate.size()));
    ASSERT_NE(certificate, nullptr);
    // The key is borrowed from the certificate and must not be freed on its own.
    EVP_PKEY* key = X509_get0_pubkey(certificate);
    char group[64] = {};
    size_t length = 0;
    EVP_PKEY_get_group_name(key, group, sizeof group, &length);
    EXPECT_STREQ(group, "prime256v1");
    // The certificate verifies with its own key, and below its subject equals its issuer: it is
    // self-signed.
    EXPECT_EQ(X509_verify(certificate, key), 1);
    EXPECT_EQ(X509_get_signature_nid(certificate), NID_ecdsa_with_SHA256);
    EXPECT_EQ(X509_NAME_cmp(X509_get_subject_name(certificate), X509_get_issuer_name(certificate)),
              0);

    // Serial: the first 20 bytes of SHA-256 over the SubjectPublicKeyInfo, highest bit cleared.
    unsigned char* spki = nullptr;
    // With a null pointer the library allocates the buffer itself, and the test has to free it
    // once the digest is taken.
    const int spki_length = i2d_PUBKEY(key, &spki);
    platform::Sha256Digest digest{};
    EVP_Digest(spki, static_cast<size_t>(spki_length), digest.data(), nullptr, EVP_sha256(),
               nullptr);
    OPENSSL_free(spki);
    // Clearing the highest bit keeps the number positive within 20 bytes: a first byte of 0x9c
    // becomes 0x1c.
    digest[0] &= 0x7f;
    BIGNUM* serial = ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificate), nullptr);
    std::vector<unsigned char> serial_bytes(20);
    // Pads with leading zeros to 20 bytes, so a serial that starts with a zero byte still compares
    // correctly.
    BN_bn2binpad(serial, serial_bytes.data(), 20);
    EXPECT_EQ(serial_bytes, std::vector<unsigned char>(digest.begin(), digest.begin() + 20));
    BN_free(serial);

    EXPECT_EQ(ASN1_TIME_cmp_time_t(X509_get0_notBefore(certificate), 157766400), 0);  // 1975-01-01
    ASN1_TIME* end = ASN1_TIME_new();
    // A year beyond 2049 needs the form with four year digits.
    ASN1_TIME_set_string_X509(end, "40960101000000Z");
    EXPECT_EQ(ASN1_TIME_compare(X509_get0_notAfter(certificate), end), 0);
    ASN1_TIME_free(end);

    // This call returns a decoded copy that belongs to the test, unlike the borrowed key, and is
    // freed below.
    auto* names = static_cast<GENERAL_NAMES*>(
        X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(sk_GENERAL_NAME_num(names), 1);
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, 0);
    // The type is checked first because it tells which member of the union d may be read.
    ASSERT_EQ(name->type, GEN_DNS);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(name->d.dNSName))),
              "corvanta-print.local");
    GENERAL_NAMES_free(names);
    X509_free(certificate);
    // The fingerprint covers the whole DER certificate, not only its public key.
    EXPECT_EQ(assistant::fingerprint(*identity), platform::sha256_hex(identity->certificate));
}

TEST_F(Identity, AKeyOfAnotherCertificateIsRefusedByTheTlsLibrary) {
    auto first = assistant::identity(data.path());
    testing_support::TempFolder other_data;
    auto other = assistant::identity(other_data.path());
    ASSERT_TRUE(first && other);
    assistant::Identity mixed = *first;
    // Each half is valid by itself; only the pair does not belong together.
    mixed.key = other->key;
    auto config = assistant::tls_config(mixed);
    ASSERT_FALSE(config);
    // Looks for the library's own words inside the message, so any text around them may change.
    EXPECT_NE(config.error().find("key values mismatch"), std::string::npos) << config.error();
}

}  // namespace
