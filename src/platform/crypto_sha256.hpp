#pragma once
// SHA-256 digests, written as 64 lowercase hexadecimal digits where the app stores or compares
// them.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace platform {

using Sha256Digest = std::array<std::uint8_t, 32>;

std::string sha256_hex(std::span<const std::uint8_t> bytes);
std::string sha256_hex(std::string_view bytes);
std::string to_hex(const Sha256Digest& digest);

// A digest fed in pieces, for files read block by block. OpenSSL fails here only when it cannot
// allocate, which is reported as std::bad_alloc like any other allocation.
class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::span<const std::uint8_t> bytes);
    void update(std::string_view bytes);
    // Ends the digest; the hasher then starts over empty.
    Sha256Digest finish();
    std::string finish_hex();

  private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// Hashes an open file from its start to its end, repeating interrupted reads; the file position is
// left at the end. The system error text when a read fails.
Result<Sha256Digest> sha256_of_file(int descriptor);

}  // namespace platform
