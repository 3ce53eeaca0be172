#include "platform/crypto_sha256.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/file_descriptor.hpp"
#include "support/temp_folder.hpp"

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

TEST(Sha256OfFile, HashesTheWholeFileFromItsStartAndEndsAtItsEnd) {
    testing_support::TempFolder folder;
    // More than one read chunk, so the pieces are joined in order.
    std::string content(200000, 'x');
    for (std::size_t i = 0; i < content.size(); i += 7)
        content[i] = static_cast<char>(i % 251);
    testing_support::write_file(folder / "art.png", content);
    const platform::UniqueFd file(::open((folder / "art.png").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(file.ok());
    ASSERT_EQ(::lseek(file.get(), 1000, SEEK_SET), 1000);
    const auto first = platform::sha256_of_file(file.get());
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(platform::to_hex(*first), platform::sha256_hex(content));
    EXPECT_EQ(::lseek(file.get(), 0, SEEK_CUR), static_cast<off_t>(content.size()));
    EXPECT_EQ(platform::sha256_of_file(file.get()).value(), *first);
}

TEST(Sha256OfFile, GivesTheSystemTextWhenTheFileCannotBeRead) {
    testing_support::TempFolder folder;
    const int directory = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    const auto read = platform::sha256_of_file(directory);
    ::close(directory);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "Is a directory (os error 21)");
}

}  // namespace
