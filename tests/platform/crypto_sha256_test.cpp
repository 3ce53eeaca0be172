#include "platform/crypto_sha256.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(platform::sha256_hex(""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(platform::sha256_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const std::vector<std::uint8_t> bytes = {'a', 'b', 'c'};
    EXPECT_EQ(platform::sha256_hex(bytes), platform::sha256_hex("abc"));
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
    // One million "a" fed in 64 KiB blocks, as a file would be read.
    const std::string block(64 * 1024, 'a');
    std::size_t left = 1'000'000;
    platform::Sha256 hasher;
    while (left > 0) {
        const std::size_t take = left < block.size() ? left : block.size();
        hasher.update(std::string_view(block).substr(0, take));
        left -= take;
    }
    EXPECT_EQ(hasher.finish_hex(),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, FinishStartsOver) {
    platform::Sha256 hasher;
    hasher.update("ignored");
    const platform::Sha256Digest first = hasher.finish();
    hasher.update("abc");
    EXPECT_EQ(platform::to_hex(first), platform::sha256_hex("ignored"));
    EXPECT_EQ(hasher.finish_hex(), platform::sha256_hex("abc"));
}

}  // namespace
