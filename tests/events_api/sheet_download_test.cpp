// Sheet downloads against a file host inside a network namespace of the test's own, whose only
// interface is lo: public-looking and private addresses all live there, names resolve only
// through its hosts file, and nothing can leave it.
#include <net/if.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <nlohmann/json.hpp>

#include "events_api/safe_download.hpp"
#include "platform/async_runtime.hpp"
#include "support/child_process.hpp"
#include "support/temp_folder.hpp"

namespace {

using testing_support::ChildProcess;
using testing_support::TempFolder;

const std::map<std::string, std::string> tool_environment{{"PATH", "/usr/sbin:/usr/bin:/bin"},
                                                          {"LANG", "C.UTF-8"}};

// Each name of the hosts file with its addresses, in the order the resolver answers them.
const std::vector<std::pair<std::string, std::vector<std::string>>> hosts{
    {"files.example.test", {"198.51.100.10"}},
    // An absolute name resolves as the name: the hosts file lists both spellings.
    {"files.example.test.", {"198.51.100.10"}},
    {"mixed.example.test", {"10.1.2.3", "198.51.100.10"}},
    {"private.example.test", {"10.1.2.3", "192.168.1.20"}},
    {"below172.example.test", {"172.15.0.1"}},
    {"above172.example.test", {"172.32.0.1"}},
    {"first172.example.test", {"172.16.0.1"}},
    {"last172.example.test", {"172.31.255.255"}},
    {"shared.example.test", {"100.64.0.1"}},
    {"loop.example.test", {"127.0.0.1"}},
    {"v6.example.test", {"2001:db8::10"}},
    {"mapped.example.test", {"::ffff:8.8.8.8"}},
    {"nat64.example.test", {"64:ff9b::a01:203"}},
    {"ula.example.test", {"fd00::10"}},
};
const std::string proxy_address = "198.51.100.20";

bool only_loopback_interface() {
    std::unique_ptr<struct if_nameindex, decltype(&if_freenameindex)> names(if_nameindex(),
                                                                            if_freenameindex);
    if (!names)
        return false;
    for (const struct if_nameindex* entry = names.get(); entry->if_index != 0; ++entry) {
        if (std::string(entry->if_name) != "lo")
            return false;
    }
    return true;
}

bool run_tool(const std::vector<std::string>& argv) {
    return testing_support::run_program(argv, tool_environment).exit_code == 0;
}

bool bind_over(const std::filesystem::path& folder, const std::string& name,
               const std::string& content, const std::string& target) {
    const auto file = folder / name;
    std::ofstream(file) << content;
    return mount(file.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

std::set<std::string> served_addresses() {
    std::set<std::string> addresses{proxy_address};
    for (const auto& [name, list] : hosts)
        addresses.insert(list.begin(), list.end());
    addresses.erase("::ffff:8.8.8.8");
    return addresses;
}

// The namespace, its addresses on lo, the resolver files and the file host, made once per process.
class FileHostRig {
  public:
    FileHostRig() { failure_ = set_up(); }

    const std::string& failure() const { return failure_; }

    // Empty when everything is in place, else what failed.
    std::string set_up() {
        if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
            return ("unshare: " + std::string(strerror(errno)));
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return ("the namespace's mounts stay shared");
        if (!only_loopback_interface())
            return ("the namespace has an interface other than lo");
        if (!run_tool({"ip", "link", "set", "lo", "up"}))
            return ("lo did not come up");
        for (const auto& address : served_addresses()) {
            const bool v6 = address.find(':') != std::string::npos;
            const bool added =
                v6 ? run_tool({"ip", "-6", "addr", "add", address + "/128", "dev", "lo", "nodad"})
                   : run_tool({"ip", "addr", "add", address + "/32", "dev", "lo"});
            if (!added)
                return ("could not add " + address + " to lo");
        }
        std::string hosts_file;
        std::string names;
        for (const auto& [name, list] : hosts) {
            for (const auto& address : list)
                hosts_file += address + " " + name + "\n";
            if (!name.ends_with('.'))
                names += (names.empty() ? "" : ",") + name;
        }
        if (!bind_over(folder_.path(), "hosts", hosts_file, "/etc/hosts") ||
            !bind_over(folder_.path(), "nsswitch.conf", "hosts: files\n", "/etc/nsswitch.conf") ||
            !bind_over(folder_.path(), "resolv.conf", "", "/etc/resolv.conf"))
            return ("could not bind the resolver files");
        std::string addresses;
        for (const auto& address : served_addresses()) {
            if (address != proxy_address)
                addresses += (addresses.empty() ? "" : ",") + address;
        }
        server_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{
                "/usr/bin/python3", std::string(CORVANTA_TEST_SUPPORT_DIR) + "/fake_file_server.py",
                folder_.path().string(), log_path().string(), names, addresses,
                proxy_address + ":3128"},
            tool_environment);
        if (server_->read_line(std::chrono::seconds(60)) != "ready")
            return ("the file host did not start");
        ca_file_ = folder_.path() / "ca.pem";
        return "";
    }

    const std::filesystem::path& ca_file() const { return ca_file_; }
    std::filesystem::path log_path() const { return folder_.path() / "requests.log"; }

    std::vector<nlohmann::json> requests() const {
        std::vector<nlohmann::json> entries;
        std::ifstream in(log_path());
        for (std::string line; std::getline(in, line);)
            entries.push_back(nlohmann::json::parse(line));
        return entries;
    }
    void clear_log() const { std::filesystem::remove(log_path()); }

  private:
    TempFolder folder_;
    std::string failure_;
    std::filesystem::path ca_file_;
    std::unique_ptr<ChildProcess> server_;
};

class SheetDownload : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (geteuid() == 0)
            rig_ = new FileHostRig();
    }
    static void TearDownTestSuite() {
        delete rig_;
        rig_ = nullptr;
    }
    void SetUp() override {
        if (rig_ == nullptr)
            GTEST_SKIP() << "a network namespace needs root";
        ASSERT_EQ(rig_->failure(), "");
        rig_->clear_log();
    }

    Result<std::string> fetch(const std::string& address) {
        auto url = events_api::safe_download_url(address);
        if (!url)
            return (url.error());
        platform::AsyncRuntime runtime;
        auto wrapped = [](platform::Task<Result<std::string>> inner)
            -> platform::Task<std::optional<Result<std::string>>> {
            co_return co_await std::move(inner);
        };
        return *boost::asio::co_spawn(runtime.executor(),
                                      wrapped(events_api::download(runtime, *url, rig_->ca_file())),
                                      boost::asio::use_future)
                    .get();
    }

    std::vector<std::string> addresses_reached() const {
        std::vector<std::string> reached;
        for (const auto& entry : rig_->requests())
            reached.push_back(entry.at("address").get<std::string>());
        return reached;
    }

    static FileHostRig* rig_;
};

FileHostRig* SheetDownload::rig_ = nullptr;

const std::string not_public = "Sheet download host must resolve to a public address.";
const std::string link_refused = "Sheet link unavailable or expired. It will be refreshed.";

TEST_F(SheetDownload, OnlyPublicResolvedAddressesAreContacted) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"files.example.test", std::nullopt},
        {"files.example.test.", std::nullopt},
        {"below172.example.test", std::nullopt},
        {"above172.example.test", std::nullopt},
        {"v6.example.test", std::nullopt},
        {"private.example.test", not_public},
        {"first172.example.test", not_public},
        {"last172.example.test", not_public},
        {"shared.example.test", not_public},
        {"loop.example.test", not_public},
        {"mapped.example.test", not_public},
        {"nat64.example.test", not_public},
        {"ula.example.test", not_public},
        {"unknown.example.test", "Cannot resolve sheet download host."},
    };
    for (const auto& [host, error] : cases) {
        rig_->clear_log();
        auto bytes = fetch("https://" + host + "/sheet.pdf");
        if (error) {
            ASSERT_FALSE(bytes) << host;
            EXPECT_EQ(bytes.error(), *error) << host;
            EXPECT_TRUE(addresses_reached().empty()) << host;
        } else {
            ASSERT_TRUE(bytes) << host << ": " << bytes.error();
            EXPECT_EQ(*bytes, "%PDF-1.4\n%sheet\n") << host;
            EXPECT_EQ(addresses_reached().size(), 1u) << host;
        }
    }
}

TEST_F(SheetDownload, AHostWithAPrivateAndAPublicAddressIsFetchedFromThePublicOneOnly) {
    auto bytes = fetch("https://mixed.example.test/sheet.pdf");
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(addresses_reached(), std::vector<std::string>{"198.51.100.10"});
}

TEST_F(SheetDownload, NoCredentialsAreSentAndProxyVariablesAreIgnored) {
    setenv("https_proxy", ("http://" + proxy_address + ":3128").c_str(), 1);
    setenv("HTTPS_PROXY", ("http://" + proxy_address + ":3128").c_str(), 1);
    setenv("all_proxy", ("http://" + proxy_address + ":3128").c_str(), 1);
    auto bytes = fetch("https://files.example.test/sheet.pdf");
    unsetenv("https_proxy");
    unsetenv("HTTPS_PROXY");
    unsetenv("all_proxy");
    ASSERT_TRUE(bytes) << bytes.error();
    const auto requests = rig_->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].at("address"), "198.51.100.10");
    EXPECT_EQ(requests[0].at("path"), "/sheet.pdf");
    EXPECT_TRUE(requests[0].at("authorization").is_null());
}

TEST_F(SheetDownload, ARedirectIsNotFollowed) {
    auto bytes =
        fetch("https://files.example.test/redirect/https://private.example.test/sheet.pdf");
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error(), link_refused);
    EXPECT_EQ(addresses_reached(), std::vector<std::string>{"198.51.100.10"});
}

TEST_F(SheetDownload, TheBodyIsCappedAt40MiB) {
    const std::string too_large = "Sheet is empty or exceeds the 40 MiB limit.";
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"/size/41943040", std::nullopt},
        {"/size/1", std::nullopt},
        {"/size/41943041", "Sheet exceeds the 40 MiB limit."},
        {"/stream/41943040", std::nullopt},
        {"/stream/41943041", too_large},
        {"/empty", too_large},
        {"/declared/41943041", "Sheet exceeds the 40 MiB limit."},
        {"/missing", link_refused},
    };
    for (const auto& [path, error] : cases) {
        const auto started = std::chrono::steady_clock::now();
        auto bytes = fetch("https://files.example.test" + path);
        if (error) {
            ASSERT_FALSE(bytes) << path << " gave " << bytes->size() << " bytes";
            EXPECT_EQ(bytes.error(), *error) << path;
        } else {
            ASSERT_TRUE(bytes) << path << ": " << bytes.error();
            EXPECT_EQ(std::to_string(bytes->size()), path.substr(path.rfind('/') + 1));
        }
        // The declared length ends the download before the host sends its body.
        if (path.starts_with("/declared/")) {
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
        }
    }
}

}  // namespace
