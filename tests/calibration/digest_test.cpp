/*
 * Checks calibration::digest against known digests, around a piece boundary and on paths it cannot
 * read. The rows of 65536 and 65537 bytes are compared with a digest of the same bytes taken in
 * one call.
 */
#include "calibration/digest.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/crypto_sha256.hpp"
#include "support/temp_folder.hpp"

namespace {

using testing_support::TempFolder;
using testing_support::write_file;

// Folds value and error into one string, so a failed digest shows its error text in the
// comparison.
std::string answer(const Result<std::string>& digest) {
    return digest ? *digest : digest.error();
}

TEST(Digest, IsTheLowerCaseSha256OfTheWholeFile) {
    struct Case {
        const char* name;
        std::string content;
        std::string expected;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"a million bytes over many pieces", std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {"one full piece", std::string(65536, '\x7f'), platform::sha256_hex(std::string(65536, '\x7f'))},
        {"one byte past a piece", std::string(65537, '\0'), platform::sha256_hex(std::string(65537, '\0'))},
    };
    // clang-format on
    TempFolder temp;
    // Each row overwrites the same path, so the digest has to follow the content and not the name.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        write_file(temp / "template.pdf", row.content);
        EXPECT_EQ(answer(calibration::digest(temp / "template.pdf")), row.expected);
    }
}

TEST(Digest, AnswersTheSystemTextWhenTheFileCannotBeRead) {
    TempFolder temp;
    EXPECT_EQ(answer(calibration::digest(temp / "missing.pdf")),
              "No such file or directory (os error 2)");
    // A folder does exist, so the error differs from that of a missing file.
    EXPECT_EQ(answer(calibration::digest(temp.path())), "Is a directory (os error 21)");
}

}  // namespace
