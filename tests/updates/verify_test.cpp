// The signature test of installers in memory: the size bounds, the Base64 rule, the minisign
// formats, and key and signature files judged beside `minisign -V`.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/crypto_base64.hpp"
#include "support/file_content.hpp"
#include "support/run_program.hpp"
#include "support/temp_folder.hpp"
#include "updates/support_update_fixtures.hpp"
#include "updates/verify.hpp"

namespace {

using namespace update_fixtures;
using testing_support::read_file;
using testing_support::write_file;

// Shared by a signature from another key and one over other bytes: the message does not tell the
// two apart.
constexpr const char* kMismatch = "Update signature did not match. The current app is unchanged.";

// Gives each test its own folder with a key pair, a small installer file and the same bytes in
// memory. The file is what minisign signs; the bytes are what the verifier judges.
class UpdateVerify : public ::testing::Test {
  protected:
    // The bytes are read back from the file, so what is verified is exactly what gets signed.
    void SetUp() override {
        keys = make_keys(folder.path());
        installer = folder.path() / "installer.exe";
        write_file(installer, "MZ installer bytes");
        bytes = testing_support::read_bytes(installer);
    }
    // Turns the result into text, with "" for success, so that a table row can name the expected
    // outcome in one string.
    std::string check(const std::string& signature, const std::string& key) {
        const ::Status result = updates::verify(bytes, signature, key);
        return result ? "" : result.error();
    }

    testing_support::TempFolder folder;
    Keys keys;
    std::filesystem::path installer;
    std::vector<std::uint8_t> bytes;
};

TEST_F(UpdateVerify, BothAlgorithmsPassAndEveryOtherSignatureFails) {
    // The second pair needs its own name: under the default one it would overwrite the files of
    // keys in the same folder.
    const Keys other = make_keys(folder.path(), "other");
    write_file(folder.path() / "other.bin", "other bytes");
    struct Row {
        std::string name;
        std::string signature;
        std::string error;
    };
    // The rows sign the same installer several times, and each signing overwrites the last
    // .minisig file. That does no harm, as every row keeps the signature's text. The last two rows
    // differ in depth: one decodes to text of the wrong form, the other to bytes that are no UTF-8
    // at all.
    const std::vector<Row> rows{
        {"prehashed", sign(keys, installer), ""},
        {"plain", sign(keys, installer, true), ""},
        {"another key", sign(other, installer), kMismatch},
        {"other bytes", sign(keys, folder.path() / "other.bin"), kMismatch},
        {"not a signature file", platform::base64_encode("hello\n"), "Invalid update signature."},
        {"not UTF-8", platform::base64_encode("\xff\xfe"), "Invalid update signature encoding."},
    };
    for (const Row& row : rows)
        EXPECT_EQ(check(row.signature, keys.pubkey), row.error) << row.name;
}

TEST_F(UpdateVerify, TheTextsAreTrimmedAtTheirEndsOnly) {
    const std::string signature = sign(keys, installer);
    struct Row {
        std::string signature;
        std::string key;
        std::string error;
    };
    // A signature file that needs padding once encoded (a later empty line is ignored).
    std::string padded = sign(keys, installer);
    // Base64 ends in = only when the length is no multiple of 3. If the file's length is one, the
    // first round encodes it unchanged, and the second, with one line feed added, ends in two =
    // signs. So padded is always a signature whose padding can be taken away.
    for (std::string file = signature_file(keys, installer); !padded.ends_with('='); file += '\n')
        padded = platform::base64_encode(file);
    const std::string no_padding = padded.substr(0, padded.find('='));
    // White space around either text is accepted, but a line feed after character 40 or missing
    // padding is not. A key with broken Base64 gets the same message as a broken signature; only a
    // key that decodes but has the wrong content is reported as an invalid public key.
    const std::vector<Row> rows{
        {" \r\n" + signature + "\n\t ", keys.pubkey, ""},
        {signature, "\n" + keys.pubkey + "  ", ""},
        {signature.substr(0, 40) + "\n" + signature.substr(40), keys.pubkey,
         "Invalid update signature encoding."},
        {no_padding, keys.pubkey, "Invalid update signature encoding."},
        {signature, keys.pubkey.substr(0, 40) + "\n" + keys.pubkey.substr(40),
         "Invalid update signature encoding."},
        {signature, platform::base64_encode("untrusted comment: x\n"),
         "Invalid update public key."},
    };
    for (const Row& row : rows)
        EXPECT_EQ(check(row.signature, row.key), row.error) << row.signature;
}

TEST_F(UpdateVerify, TheSizeTestComesFirst) {
    // The signature over the empty file is a real one, so only the size can be the reason for the
    // refusal.
    const auto empty = folder.path() / "empty.exe";
    write_file(empty, "");
    EXPECT_EQ(updates::verify({}, sign(keys, empty), keys.pubkey).error(),
              "Invalid update package size.");
    // Signature and key are both unusable here, yet the size is what gets reported: it is tested
    // before either text is looked at.
    EXPECT_EQ(updates::verify({}, "not even base64", "").error(), "Invalid update package size.");
    EXPECT_EQ(updates::pubkey(std::nullopt).error(), "Update channel is not configured.");
}

TEST_F(UpdateVerify, OneHundredFiftyMebibytesPassTheSizeTestAndOneByteMoreDoesNot) {
    const auto large = folder.path() / "large.exe";
    {
        // Seeking to the last position and writing one byte gives the file its full length, zeros
        // before it, without writing them all. The inner block closes the stream, so the byte is
        // on disk before the file is read.
        std::ofstream out(large, std::ios::binary);
        out.seekp(static_cast<std::streamoff>(updates::max_installer_bytes) - 1);
        out.put('\0');
    }
    std::vector<std::uint8_t> content = testing_support::read_bytes(large);
    // 150 * 1024 * 1024 = 157,286,400, which pins the limit to a number instead of trusting the
    // constant alone.
    ASSERT_EQ(content.size(), 157'286'400u);
    const std::string signature = sign(keys, large);
    EXPECT_TRUE(updates::verify(content, signature, keys.pubkey));
    // The signature no longer fits the longer content either, but the expected message is the one
    // about size, so that test must come first.
    content.push_back(0);
    EXPECT_EQ(updates::verify(content, signature, keys.pubkey).error(),
              "Invalid update package size.");
}

// A key or signature file changed in one way, judged by our verifier and by `minisign -V`: both
// accept or both refuse.
struct Mutation {
    std::string name;
    // Takes the whole file's text and returns the changed one; the original is passed by value and
    // stays as it was for the next mutation.
    std::function<std::string(std::string)> change;
    bool of_key;  // the key file, else the signature file
};

std::string replace_line(std::string file, std::size_t index, const std::string& line) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i)
        start = file.find('\n', start) + 1;
    const std::size_t end = file.find('\n', start);
    return file.replace(start, end - start, line);
}

// The line without its line feed, counted as in replace_line(), so that a changed copy can be put
// back in the same place.
std::string line_of(const std::string& file, std::size_t index) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i)
        start = file.find('\n', start) + 1;
    return file.substr(start, file.find('\n', start) - start);
}

// Doubles nothing else: "a\nb" becomes "a\r\nb", and a file without line feeds comes back
// unchanged.
std::string crlf(std::string file) {
    std::string out;
    for (char c : file)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// Always changes the character and always leaves a valid Base64 one, so the text still decodes,
// only to other bytes. The position must lie inside the line.
std::string flip_base64(std::string line, std::size_t at) {
    line[at] = line[at] == 'A' ? 'B' : 'A';
    return line;
}

TEST_F(UpdateVerify, MutatedFilesAreJudgedAsMinisignJudgesThem) {
    const std::string key_file = read_file(keys.public_file);
    const std::string signature_text = signature_file(keys, installer);
    // The positions choose what is hit. A key line holds 42 bytes in 56 characters: 2 for the
    // algorithm, 8 for the key id and 32 for the key. Character 1 therefore changes the algorithm
    // and character 20 the key itself. Cut to 52 characters, the line is still valid Base64 but
    // holds 39 bytes. In the signature line, character 30 falls in the signature behind the same
    // 10 leading bytes.
    const std::vector<Mutation> mutations{
        {"unchanged key", [](std::string f) { return f; }, true},
        {"key with CRLF", crlf, true},
        {"key without its last LF",
         [](std::string f) {
             f.pop_back();
             return f;
         },
         true},
        {"key with later lines", [](std::string f) { return f + "more\nlines\n"; }, true},
        {"key comment reworded",
         [](std::string f) { return replace_line(f, 0, "untrusted comment: mine"); }, true},
        {"key comment prefix lost",
         [](std::string f) { return replace_line(f, 0, "comment: minisign public key"); }, true},
        {"key line changed",
         [](std::string f) { return replace_line(f, 1, flip_base64(line_of(f, 1), 20)); }, true},
        {"key algorithm changed",
         [](std::string f) { return replace_line(f, 1, flip_base64(line_of(f, 1), 1)); }, true},
        {"key line cut short",
         [](std::string f) { return replace_line(f, 1, line_of(f, 1).substr(0, 52)); }, true},
        {"unchanged signature", [](std::string f) { return f; }, false},
        {"signature with CRLF", crlf, false},
        {"signature without its last LF",
         [](std::string f) {
             f.pop_back();
             return f;
         },
         false},
        {"signature with later lines", [](std::string f) { return f + "extra\n"; }, false},
        {"untrusted comment reworded",
         [](std::string f) { return replace_line(f, 0, "untrusted comment: other"); }, false},
        {"untrusted comment prefix lost",
         [](std::string f) { return replace_line(f, 0, "comment: other"); }, false},
        {"signature line with a trailing space",
         [](std::string f) { return replace_line(f, 1, line_of(f, 1) + " "); }, false},
        {"trusted comment reworded",
         [](std::string f) { return replace_line(f, 2, "trusted comment: timestamp:1"); }, false},
        {"trusted comment prefix lost",
         [](std::string f) { return replace_line(f, 2, "comment: timestamp:0"); }, false},
        {"signature line changed",
         [](std::string f) { return replace_line(f, 1, flip_base64(line_of(f, 1), 30)); }, false},
        {"global signature changed",
         [](std::string f) { return replace_line(f, 3, flip_base64(line_of(f, 3), 10)); }, false},
        {"global signature missing",
         [](std::string f) { return f.substr(0, f.find("trusted comment")); }, false},
    };
    // One side is changed per round and the other stays intact, so a refusal comes from the
    // mutation alone.
    for (const Mutation& mutation : mutations) {
        SCOPED_TRACE(mutation.name);
        const std::string key = mutation.of_key ? mutation.change(key_file) : key_file;
        const std::string signature =
            mutation.of_key ? signature_text : mutation.change(signature_text);
        // Separate names keep the real key and signature files as they are; each round overwrites
        // the pair of the last.
        write_file(folder.path() / "judged.pub", key);
        write_file(folder.path() / "judged.minisig", signature);
        // The verifier takes both texts in Base64 while minisign reads the files written above, so
        // both judge the same content.
        const bool ours = updates::verify_signature(bytes, platform::base64_encode(signature),
                                                    platform::base64_encode(key))
                              .ok();
        // minisign exits with 0 only when the signature holds; -q keeps its output down.
        const bool theirs =
            testing_support::run_program(
                {"minisign", "-V", "-q", "-p", (folder.path() / "judged.pub").string(), "-m",
                 installer.string(), "-x", (folder.path() / "judged.minisig").string()})
                .exit_code == 0;
        // No outcome is written down in the table: minisign's verdict is the expected value, and
        // the message shows which side refused.
        EXPECT_EQ(ours, theirs) << "ours " << ours << ", minisign " << theirs;
    }
}

}  // namespace
