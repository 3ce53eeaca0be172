// The installer identity read from PE files our own writer makes, well-formed and hostile: each
// row's installer bytes and the text windows_update::validate answers for them.
#include <gtest/gtest.h>

#include "updates/support_pe_writer.hpp"
#include "updates/windows_update.hpp"

namespace {

using namespace pe_writer;

// Builds small PE files in memory and compares the error text that comes back for them. The
// strings go into a version tree, the tree is encoded into a block, and the block is wrapped in a
// PE file, so a row can spoil the tree before encoding or the container after it. A second test
// skips the files and hands plain strings to the comparison step. An empty expected text means the
// installer is accepted.
constexpr const char* kNoIdentity = "The update has no valid installer identity.";
constexpr const char* kIncomplete = "The update installer identity is incomplete.";
constexpr const char* kField = "Invalid installer identity field.";
constexpr const char* kNotInstaller = "The update is not a CORVANTA Print Windows x64 installer.";

// The order is part of the contract: rows() edits these by index, with 0 the product, 1 the bundle
// id, 2 the platform and 3 the version.
std::vector<Node> strings(const std::u16string& product = u"CORVANTA Print") {
    return {string_value(u"ProductName", product),
            string_value(u"CORVANTABundleId", u"com.corvanta.assist"),
            string_value(u"CORVANTAPlatform", u"windows-x86_64"),
            string_value(u"ProductVersion", u"0.13.15")};
}

// Encoding happens here, so changes to nodes must be made before this call; later changes to the
// Layout leave the tree alone.
Layout layout_of(const Node& info) {
    return Layout{.block = encode(info)};
}

// The table key is the translation pair in hex: 0x409 and 0x4b0 give 040904b0. The reader needs
// the two to agree.
Layout good() {
    return layout_of(version_info(u"040904b0", strings(), translation(0x409, 0x4b0)));
}

struct Row {
    std::string name;
    Bytes file;
    std::string error;  // "" for success
};

// The layout is taken by value, so a change stays within its own row.
Bytes with(Layout layout, void (*change)(Layout&)) {
    change(layout);
    return pe_file(layout);
}

// The languages and the table key are separate parameters so that a row can make them disagree, as
// 0x407 does against the key 040904b0.
Bytes info_with(std::vector<Node> table_strings, Bytes languages = translation(0x409, 0x4b0),
                const std::u16string& table = u"040904b0") {
    return pe_file(layout_of(version_info(table, std::move(table_strings), std::move(languages))));
}

std::vector<Row> rows() {
    std::vector<Node> lone_surrogate = strings();
    // The escape ends at P because P is no hex digit; a following letter from A to F would be read
    // as part of the number.
    lone_surrogate[0].value = utf16(u"CORVANTA \xD800Print");
    std::vector<Node> no_nul = strings();
    no_nul[0].value = utf16(u"CORVANTA Print", false);
    std::vector<Node> two_nuls = strings();
    // One NUL in the text plus the terminator makes two. The reader drops one, and the one left
    // over makes the product name differ.
    two_nuls[0].value = utf16(std::u16string(u"CORVANTA Print") + u'\0');
    // The terminator counts towards the limit: 4096 units plus NUL is 4097 and is refused for
    // length, while 4095 plus NUL is 4096, passes that test and fails on the name instead.
    std::vector<Node> long_field = strings(std::u16string(4096, u'x'));
    std::vector<Node> longest_field = strings(std::u16string(4095, u'x'));
    std::vector<Node> empty_field = strings();
    empty_field[1].value = {};
    std::vector<Node> tiny_first = strings();
    // It stands first, so ending the walk there hides the four good strings behind it.
    tiny_first.insert(tiny_first.begin(), Node{.key = u"", .length = 4});
    std::vector<Node> other_case_names = strings();
    other_case_names[0].key = u"productNAME";
    std::vector<Node> overrun = strings();
    // This is the last string, so the three before it are still read and just the version is lost.
    overrun[3].length = 400;
    std::vector<Node> long_value = strings();
    long_value[2].value_length = 300;
    Node no_translation = version_info(u"040904b0", strings(), {});
    // An absent translation counts as incomplete, whereas one that is there but too short has an
    // error of its own.
    no_translation.children[1].children.clear();
    // The text shows how far reading came: no valid identity means the block was not reached or
    // accepted, incomplete means a needed part was not found in it, and not an installer means the
    // strings were read but differ. The 1 MiB row grows a good block with zeros to 1,048,580
    // bytes, four above 1,048,576, so its size alone decides.
    return {
        {"well formed", pe_file(good()), ""},
        {"upper-case table key", info_with(strings(), translation(0x409, 0x4b0), u"040904B0"), ""},
        {"names in other case", info_with(other_case_names), ""},
        {"value without its NUL", info_with(no_nul), ""},
        {"value with two NULs", info_with(two_nuls), kNotInstaller},
        {"4096 units pass the length test", info_with(longest_field), kNotInstaller},
        {"4097 units", info_with(long_field), kField},
        {"empty value", info_with(empty_field), kField},
        {"lone surrogate", info_with(lone_surrogate), "Invalid installer identity text."},
        {"table of another language", info_with(strings(), translation(0x407, 0x4b0)), kIncomplete},
        {"translation of two bytes", info_with(strings(), {0x09, 0x04}),
         "Invalid installer language information."},
        {"no translation", pe_file(layout_of(no_translation)), kIncomplete},
        {"node under six bytes ends the walk", info_with(tiny_first), kIncomplete},
        {"node overrunning its parent", info_with(overrun), kIncomplete},
        {"value overrunning its node", info_with(long_value), kIncomplete},
        {"no resource directory", with(good(), [](Layout& l) { l.no_resource_directory = true; }),
         kNoIdentity},
        {"no version type", with(good(), [](Layout& l) { l.type_id = 6; }), kNoIdentity},
        {"no version name 1", with(good(), [](Layout& l) { l.name_id = 2; }), kNoIdentity},
        {"data past the section", with(good(), [](Layout& l) { l.size = 100000; }), kNoIdentity},
        {"data address past the section",
         with(good(), [](Layout& l) { l.data_rva_shift = 0x10000; }), kNoIdentity},
        {"directory cut short", with(good(), [](Layout& l) { l.directory_size = 60; }),
         kNoIdentity},
        {"block above 1 MiB", with(good(), [](Layout& l) { l.block.resize(1'048'580, 0); }),
         kNoIdentity},
        {"not a PE file", Bytes{'M', 'Z', 1, 2, 3}, kNoIdentity},
        {"empty file", Bytes{}, kNoIdentity},
    };
}

TEST(InstallerIdentity, EachFileAnswersItsText) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        // The announced version equals the one in strings(), so a version mismatch cannot hide the
        // error a row is about.
        const ::Status result = windows_update::validate(row.file, "0.13.15");
        EXPECT_EQ(result ? "" : result.error(), row.error);
    }
}

TEST(InstallerIdentity, IdentityComesBeforeVersionAndNothingIsTrimmed) {
    struct Case {
        std::string product, bundle, platform, version, error;
    };
    const std::vector<Case> cases{
        {"CORVANTA Print", "com.corvanta.assist", "windows-x86_64", "2.4.1", ""},
        {"CORVANTA Print ", "com.corvanta.assist", "windows-x86_64", "2.4.1", kNotInstaller},
        {"CORVANTA print", "com.corvanta.assist", "windows-x86_64", "2.4.1", kNotInstaller},
        {"CORVANTA Print", "com.corvanta.assist ", "windows-x86_64", "2.4.1", kNotInstaller},
        {"CORVANTA Print", "com.corvanta.assist", "windows-arm64", "9.9.9", kNotInstaller},
        {"CORVANTA Print", "com.corvanta.assist", "windows-x86_64", "2.4.1.0",
         "The installer version does not match its announcement."},
    };
    for (const Case& c : cases) {
        const ::Status result =
            windows_update::identity(c.product, c.bundle, c.platform, c.version, "2.4.1");
        EXPECT_EQ(result ? "" : result.error(), c.error) << c.product << c.platform << c.version;
    }
}

}  // namespace
