// Every way an update check can end short of "ready", one row each: the answer of update_check,
// the published status, the files left in the updates folder and whether an installer was fetched.
#include <gtest/gtest.h>

#include "platform/crypto_base64.hpp"
#include "support/file_content.hpp"
#include "updates/support_update_host.hpp"

namespace {

using namespace update_fixtures;

constexpr const char* kDownloadFailed =
    "Update download could not be verified. The current app is unchanged; try again later.";
constexpr const char* kNotInstaller = "The update is not a CORVANTA Print Windows x64 installer.";

struct Row {
    std::string name;
    std::function<void(UpdateWorld&)> offer;
    std::optional<std::string> error;  // none: answered null
    std::string phase;
    bool fetched;  // an installer was requested
    std::vector<std::string> files;
    std::vector<std::string> extra_arguments = {};
    bool checked = true;  // lastChecked set
};

void offer_query(UpdateWorld& world, const std::string& query,
                 const std::string& version = "0.13.15") {
    const std::string signature = world.serve_installer("installer.exe");
    world.offer(version, world.server().installer_url("installer.exe", query), signature);
}

void offer_installer(UpdateWorld& world, const Identity& identity) {
    const std::string signature = world.serve_installer("installer.exe", identity);
    world.offer(identity.version, world.server().installer_url("installer.exe"), signature);
}

std::string edited_comment_signature(UpdateWorld& world) {
    world.serve_installer("installer.exe");
    std::string file = signature_file(world.keys(), world.root() / "served" / "installer.exe");
    const auto at = file.find("trusted comment: timestamp:0");
    file.replace(at, 28, "trusted comment: timestamp:1");
    return platform::base64_encode(file);
}

const std::vector<std::string> kNoFiles{};
const std::vector<std::string> kBothFiles{"pending.exe", "pending.json"};

std::vector<Row> rows() {
    return {
        {"same version", [](UpdateWorld& w) { offer_query(w, "", "0.13.14"); }, std::nullopt,
         "current", false, kNoFiles},
        {"older version", [](UpdateWorld& w) { offer_query(w, "", "0.9.99"); }, std::nullopt,
         "current", false, kNoFiles},
        {"pre-release of the running version",
         [](UpdateWorld& w) { offer_query(w, "", "0.13.14-rc.1"); }, std::nullopt, "current", false,
         kNoFiles},
        {"http address",
         [](UpdateWorld& w) {
             const std::string signature = w.serve_installer("installer.exe");
             w.offer("0.13.15",
                     "http://127.0.0.1:" + std::to_string(w.server().port(1)) + "/dl/installer.exe",
                     signature);
         },
         "The update download must use HTTPS.", "error", false, kNoFiles},
        {"both endpoints failing",
         [](UpdateWorld&) {},
         "Could not check for updates. You can keep printing and try again later.",
         "error",
         false,
         kNoFiles,
         {},
         false},
        {"first endpoint damaged, second answers",
         [](UpdateWorld& w) {
             offer_query(w, "");
             const std::string good =
                 testing_support::read_file(w.root() / "served" / "manifest-1.json");
             w.server().set_manifest(1, "{\"version\":");
             w.server().set_manifest(2, good);
         },
         std::nullopt, "ready", true, kBothFiles},
        {"first manifest above 1 MiB, second answers",
         [](UpdateWorld& w) {
             offer_query(w, "");
             const std::string good =
                 testing_support::read_file(w.root() / "served" / "manifest-1.json");
             w.server().set_manifest(2, good);
             w.server().set_manifest(1, good.substr(0, good.size() - 1) + ",\"pad\":\"" +
                                            std::string(1 << 20, 'x') + "\"}");
         },
         std::nullopt, "ready", true, kBothFiles},
        {"404", [](UpdateWorld& w) { offer_query(w, "status=404"); }, kDownloadFailed, "error",
         true, kNoFiles},
        {"truncated", [](UpdateWorld& w) { offer_query(w, "truncate=1000"); }, kDownloadFailed,
         "error", true, kNoFiles},
        {"signed with another key",
         [](UpdateWorld& w) {
             w.serve_installer("installer.exe");
             const Keys other = make_keys(w.root() / "other-keys");
             w.offer("0.13.15", w.server().installer_url("installer.exe"),
                     sign(other, w.root() / "served" / "installer.exe"));
         },
         kDownloadFailed, "error", true, kNoFiles},
        {"signature of other bytes",
         [](UpdateWorld& w) {
             const std::string other = w.serve("other.bin", {1, 2, 3});
             w.serve_installer("installer.exe");
             w.offer("0.13.15", w.server().installer_url("installer.exe"), other);
         },
         kDownloadFailed, "error", true, kNoFiles},
        {"edited trusted comment",
         [](UpdateWorld& w) {
             const std::string signature = edited_comment_signature(w);
             w.offer("0.13.15", w.server().installer_url("installer.exe"), signature);
         },
         kDownloadFailed, "error", true, kNoFiles},
        {"HTML served",
         [](UpdateWorld& w) {
             const std::string signature = w.serve_installer("installer.exe");
             const std::string page = "<!doctype html><title>Sign in</title>";
             w.serve("page.html", std::vector<std::uint8_t>(page.begin(), page.end()));
             w.offer("0.13.15", w.server().installer_url("page.html"), signature);
         },
         kDownloadFailed, "error", true, kNoFiles},
        {"oversized announced", [](UpdateWorld& w) { offer_query(w, "announce=157286401"); },
         kDownloadFailed, "error", true, kNoFiles},
        {"oversized endless", [](UpdateWorld& w) { offer_query(w, "endless=1"); }, kDownloadFailed,
         "error", true, kNoFiles},
        {"redirect to http", [](UpdateWorld& w) { offer_query(w, "redirect_http=1"); },
         kDownloadFailed, "error", true, kNoFiles},
        {"six redirects", [](UpdateWorld& w) { offer_query(w, "redirect=6"); }, kDownloadFailed,
         "error", true, kNoFiles},
        {"five redirects", [](UpdateWorld& w) { offer_query(w, "redirect=5"); }, std::nullopt,
         "ready", true, kBothFiles},
        {"validly signed empty installer",
         [](UpdateWorld& w) {
             const std::string signature = w.serve("empty.exe", {});
             w.offer("0.13.15", w.server().installer_url("empty.exe"), signature);
         },
         "Invalid update package size.", "error", true, kNoFiles},
        {"no key configured",
         [](UpdateWorld& w) { offer_query(w, ""); },
         "Update channel is not configured.",
         "error",
         true,
         kNoFiles,
         {"--update-pubkey", ""}},
        {"no version resource",
         [](UpdateWorld& w) {
             const std::string signature = w.serve("plain.exe", {'M', 'Z', 0, 0});
             w.offer("0.13.15", w.server().installer_url("plain.exe"), signature);
         },
         "The update has no valid installer identity.", "error", true, kBothFiles},
        {"product name with a trailing space",
         [](UpdateWorld& w) { offer_installer(w, {.product = "CORVANTA Print "}); }, kNotInstaller,
         "error", true, kBothFiles},
        {"product name in other case",
         [](UpdateWorld& w) { offer_installer(w, {.product = "Corvanta Print"}); }, kNotInstaller,
         "error", true, kBothFiles},
        {"another platform and another version",
         [](UpdateWorld& w) {
             const std::string signature = w.serve_installer(
                 "installer.exe", {.platform = "windows-arm64", .version = "2.0.0"});
             w.offer("0.13.15", w.server().installer_url("installer.exe"), signature);
         },
         kNotInstaller, "error", true, kBothFiles},
        {"four-part product version",
         [](UpdateWorld& w) {
             const std::string signature =
                 w.serve_installer("installer.exe", {.version = "0.13.15.0"});
             w.offer("0.13.15", w.server().installer_url("installer.exe"), signature);
         },
         "The installer version does not match its announcement.", "error", true, kBothFiles},
        {"platform only in the second translation",
         [](UpdateWorld& w) {
             offer_installer(w, {.platform = std::nullopt, .second_table_with_platform = true});
         },
         "The update installer identity is incomplete.", "error", true, kBothFiles},
    };
}

TEST(UpdateRefusalHost, EachFaultAnswersItsTextAndLeavesItsFiles) {
    UpdateWorld world;
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(world.data());
        for (const char* name : {"manifest-1.json", "manifest-2.json", "requests.jsonl"})
            std::filesystem::remove(world.root() / "served" / name);
        world.turn_automatic_off();
        row.offer(world);
        auto host = world.start_host(row.extra_arguments);
        const nlohmann::json reply = answer(*host, R"({"cmd":"update_check"})");
        if (row.error) {
            EXPECT_EQ(reply, nlohmann::json({{"error", *row.error}}));
        } else {
            EXPECT_EQ(reply, nlohmann::json({{"ok", nullptr}}));
        }
        const nlohmann::json status = status_of(*host);
        EXPECT_EQ(status["phase"], row.phase);
        if (row.error) {
            EXPECT_EQ(status["message"], *row.error);
        }
        EXPECT_EQ(status["lastChecked"].is_null(), !row.checked);
        EXPECT_EQ(!world.server().installer_requests().empty(), row.fetched);
        EXPECT_EQ(file_names(world.updates()), row.files);
    }
}

}  // namespace
