// The configuration of this build, the context created from it, the access list, the data folder
// and the file scope.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "main/app_config.hpp"
#include "support/temp_folder.hpp"

namespace {

using testing_support::TempFolder;

namespace fs = std::filesystem;

// Checks the values built into the program and what is derived from them. The configuration from
// build_config feeds create_context, whose result carries the package facts, the icon, the assets
// and the access list; the same configuration supplies the patterns for the file scope. Tests that
// have no use for assets pass an empty table. The data folder depends on the process environment,
// which the tests share, so changes to it go through ScopedEnv.
app::AssetTable no_assets() {
    return app::AssetTable{std::span<const app::AssetEntry>()};
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string at once, because the pointer from getenv may not
        // survive the setenv or unsetenv below.
        if (const char* old = std::getenv(name))
            old_ = old;
        // A null value means the variable is absent during the test, which is not the same as set
        // to an empty text.
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // Restores the state found by the constructor, including absence. Two of these in one block
    // are undone in reverse order.
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    // The pointer is kept without a copy, so the name must outlive the object; string literals do.
    const char* name_;
    // Empty when the variable did not exist before, so that the destructor removes it rather than
    // leaving an empty one.
    std::optional<std::string> old_;
};

TEST(AppConfig, ConstantsOfThisBuild) {
    const app::AppConfig config = app::build_config();
    EXPECT_EQ(config.product_name, "CORVANTA Print");
    EXPECT_EQ(config.version, "0.13.14");
    EXPECT_EQ(config.identifier, "com.corvanta.assist");
    // The data folder is named after the identifier, so another value here would make the program
    // look for its data in a different place.
    EXPECT_EQ(config.identifier, app::production_identifier);
    EXPECT_EQ(config.window.label, "main");
    EXPECT_EQ(config.window.content, "index.html");
    EXPECT_EQ(config.window.title, "CORVANTA Print");
    EXPECT_EQ(config.window.width, 1100);
    EXPECT_EQ(config.window.height, 790);
    EXPECT_EQ(config.window.min_width, 920);
    EXPECT_EQ(config.window.min_height, 680);
    EXPECT_EQ(config.file_scope,
              (std::vector<std::string>{"$APPDATA/booth/**", "$APPDATA/booth-photos/**"}));
    // Stops the test if the count is wrong, since a loop over an empty list would pass without
    // checking anything.
    ASSERT_EQ(config.updater.endpoints.size(), 2u);
    for (const std::string& endpoint : config.updater.endpoints) {
        EXPECT_TRUE(endpoint.starts_with("https://")) << endpoint;
        EXPECT_TRUE(endpoint.ends_with("/print/windows/latest.json")) << endpoint;
    }
    EXPECT_EQ(config.updater.pubkey.size(), 152u);
    EXPECT_EQ(config.updater.windows_install_mode, "passive");
}

TEST(AppContext, CarriesPackageFactsIconAndAssets) {
    static constexpr unsigned char index[] = {0x8f, 0x00, 0x80, 0x68, 0x69, 0x03};  // "hi"
    // The 2 is the length of the unpacked text "hi", not of the six stored bytes.
    const std::array<app::AssetEntry, 1> entries{{{"/index.html", index, 2}}};
    auto context = app::create_context(app::build_config(), app::AssetTable(entries));
    ASSERT_TRUE(context.ok()) << context.error();
    EXPECT_EQ(context->package.name, "CORVANTA Print");
    EXPECT_EQ(context->package.package_name, "corvanta-print");
    // The numbers come from parsing the configured text: 0.13.14 gives 0, 13 and 14.
    EXPECT_EQ(context->package.version.major, 0u);
    EXPECT_EQ(context->package.version.minor, 13u);
    EXPECT_EQ(context->package.version.patch, 14u);
    EXPECT_EQ(context->package.authors, "");
    EXPECT_EQ(context->package.description, "");
    EXPECT_EQ(context->window_icon.size(), 262144u);
    EXPECT_EQ(context->origin, "corvanta://localhost");
    // Two layers are unwrapped: value() takes the result of a lookup that did not fail, and the
    // star takes the file out of an optional that is empty for an unknown key.
    EXPECT_EQ(*context->assets.lookup("/index.html").value(), "hi");
}

TEST(AppContext, FailsWhenAConstantDoesNotParse) {
    struct Case {
        void (*spoil)(app::AppConfig&);
        const char* error;
    };
    // The version lacks its third number, the port 70000 lies above the highest possible 65535,
    // and the label contains a space. The messages quote the refused text.
    const Case cases[] = {
        {[](app::AppConfig& c) { c.version = "0.13"; }, "Invalid version \"0.13\"."},
        {[](app::AppConfig& c) { c.dev_url = "http://localhost:70000"; },
         "Invalid development address \"http://localhost:70000\"."},
        {[](app::AppConfig& c) { c.window.label = "main window"; },
         "Invalid window label \"main window\"."},
    };
    for (const Case& c : cases) {
        // A fresh configuration for each case keeps one spoiled constant from causing the error of
        // the next.
        app::AppConfig config = app::build_config();
        c.spoil(config);
        auto context = app::create_context(config, no_assets());
        ASSERT_FALSE(context.ok());
        EXPECT_EQ(context.error(), c.error);
    }
}

// Follows the semantic versioning rules on leading zeros: they are refused in the three numbers
// and in a purely numeric pre-release part, so 1.2.3-01 fails. 1.2.3-0a passes because the letter
// makes that part text, and build data such as +001 may start with zeros.
TEST(SemanticVersion, ParsesOnlyWellFormedVersions) {
    struct Case {
        const char* text;
        bool valid;
    };
    // clang-format off
    const Case cases[] = {
        {"0.13.14", true},
        {"1.2.3-rc.1+build.5", true},
        {"1.2.3-0a", true},
        {"1.2.3+001", true},
        {"0.13", false},
        {"01.2.3", false},
        {"1.2.3-01", false},
        {"1.2.3-", false},
        {"1.2.3+", false},
        {"1..3", false},
        {"1.2.3.4", false},
        {"v1.2.3", false},
        {"1.2.3-rc..1", false},
        {"", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(app::parse_semantic_version(c.text).ok(), c.valid) << c.text;
    }
    auto version = app::parse_semantic_version("1.2.3-rc.1+build.5");
    ASSERT_TRUE(version.ok());
    // The separating "-" and "+" are not stored with the parts.
    EXPECT_EQ(version->pre_release, "rc.1");
    EXPECT_EQ(version->build, "build.5");
}

TEST(AccessList, GrantsListedOperationsToTheMainWindowOfTheOwnOriginOnly) {
    auto context = app::create_context(app::build_config(), no_assets());
    ASSERT_TRUE(context.ok());
    // A reference into the context, which therefore has to stay alive through the loop.
    const app::AccessList& access = context->access;
    struct Case {
        const char* operation;
        const char* label;
        const char* origin;
        bool granted;
    };
    // clang-format off
    const Case cases[] = {
        {"window:set-fullscreen", "main", "corvanta://localhost", true},
        {"window:is-maximized", "main", "corvanta://localhost", true},
        {"event:listen", "main", "corvanta://localhost", true},
        {"dialog:open", "main", "corvanta://localhost", true},
        {"window:close", "main", "corvanta://localhost", false},
        {"window:set-position", "main", "corvanta://localhost", false},
        {"window:set-size", "main", "corvanta://localhost", false},
        {"window:set-title", "main", "corvanta://localhost", false},
        {"dialog:save", "main", "corvanta://localhost", false},
        {"dialog:message", "main", "corvanta://localhost", false},
        {"updater:check", "main", "corvanta://localhost", false},
        {"window:set-fullscreen", "other", "corvanta://localhost", false},
        {"window:set-fullscreen", "main", "https://example.com", false},
        {"window:set-fullscreen", "main", "corvanta://other", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Operation, label and origin must all fit. The last three rows take a granted operation
        // and change just the label or the origin, and window:close shows that sharing the window:
        // prefix with a granted operation is not enough.
        EXPECT_EQ(access.granted(c.operation, c.label, c.origin), c.granted)
            << c.operation << " " << c.label << " " << c.origin;
    }
}

TEST(DataFolder, IsTheUsersDataHomeJoinedWithTheIdentifier) {
    {
        // An absolute XDG_DATA_HOME is used as it stands. The braces around each part end the life
        // of its ScopedEnv objects before the next part begins.
        ScopedEnv data("XDG_DATA_HOME", "/srv/data");
        EXPECT_EQ(app::resolve_data_folder("com.corvanta.assist").value(),
                  fs::path("/srv/data/com.corvanta.assist"));
    }
    {
        // A relative XDG_DATA_HOME is treated as if it were absent, and the folder falls back to
        // .local/share below HOME.
        ScopedEnv data("XDG_DATA_HOME", "relative/data");
        ScopedEnv home("HOME", "/home/ada");
        EXPECT_EQ(app::resolve_data_folder("com.corvanta.assist").value(),
                  fs::path("/home/ada/.local/share/com.corvanta.assist"));
    }
    {
        ScopedEnv data("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", "/home/ada");
        EXPECT_EQ(app::resolve_data_folder("com.corvanta.test").value(),
                  fs::path("/home/ada/.local/share/com.corvanta.test"));
    }
    {
        ScopedEnv data("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", nullptr);
        // With neither variable there is no base to join the identifier to, and the call reports a
        // failure instead of returning a relative path.
        EXPECT_FALSE(app::resolve_data_folder("com.corvanta.assist").ok());
    }
}

TEST(FileScope, AnswersFilesBelowTheBoothFoldersOnly) {
    TempFolder temp;
    const fs::path data = temp.path() / "com.corvanta.assist";
    const auto make = [](const fs::path& file) {
        fs::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk before it is looked up.
        std::ofstream(file) << "x";
    };
    make(data / "booth/a/b/photo.png");
    make(data / "booth-photos/shot.jpg");
    // Shares its first letters with booth but is another folder, so comparing paths as plain text
    // prefixes would wrongly accept it.
    make(data / "boothx/photo.png");
    make(data / "state.json");
    make(temp.path() / "outside.png");
    // The target exists, so a refusal of the link comes from where it leads and not from a missing
    // file.
    fs::create_symlink(temp.path() / "outside.png", data / "booth/link.png");

    const app::AppConfig config = app::build_config();
    struct Case {
        fs::path path;
        bool answered;
    };
    // clang-format off
    const Case cases[] = {
        {data / "booth/a/b/photo.png", true},
        {data / "booth-photos/shot.jpg", true},
        {data / "booth/a/../a/b/photo.png", true},
        {data / "state.json", false},
        {data / "boothx/photo.png", false},
        {data / "booth", false},
        {data / "booth/../state.json", false},
        {data / "booth/link.png", false},
        {data / "booth/missing.png", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The data folder passed here takes the place of $APPDATA in the patterns. Paths are
        // judged by where they end up: booth/a/../a/b/photo.png stays inside and is answered,
        // booth/../state.json leaves and is not. The booth folder itself and a missing file are
        // refused too.
        EXPECT_EQ(app::in_file_scope(config, data, c.path), c.answered) << c.path;
    }
}

}  // namespace
