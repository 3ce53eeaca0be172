/*
 * Builds the closed network in steps that depend on each other: new namespaces first, then
 * addresses on lo, then resolver files mounted over the system's, and last the Python file host
 * that listens on those addresses. The name table drives all of it: the addresses given to lo, the
 * hosts file and the server's arguments are derived from it. set_up() stops at the first step that
 * fails and returns its message, which the constructor keeps for failure().
 */
#include "support/file_host_rig.hpp"

#include <net/if.h>
#include <sched.h>
#include <sys/mount.h>

#include <cstring>
#include <fstream>
#include <set>

namespace testing_support {

namespace {

const std::map<std::string, std::string> tool_environment{{"PATH", "/usr/sbin:/usr/bin:/bin"},
                                                          {"LANG", "C.UTF-8"}};

}  // namespace

// The order of a name's addresses is kept in the hosts file, so mixed.example.test lists its
// private address before the public one. A new address here is also added to lo and served, unless
// served_addresses() leaves it out.
const std::vector<std::pair<std::string, std::vector<std::string>>> file_host_names{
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
const std::string file_host_proxy_address = "198.51.100.20";

namespace {

bool only_loopback_interface() {
    // The list must go back through if_freenameindex, which the deleter does on every return. It
    // ends with an entry whose index is 0.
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

// Needs the private mount namespace set_up() makes first, and a target that exists. The temporary
// stream closes at the end of its statement, so the content is on file before the mount.
bool bind_over(const std::filesystem::path& folder, const std::string& name,
               const std::string& content, const std::string& target) {
    const auto file = folder / name;
    std::ofstream(file) << content;
    return mount(file.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

std::set<std::string> served_addresses() {
    std::set<std::string> addresses{file_host_proxy_address};
    for (const auto& [name, list] : file_host_names)
        addresses.insert(list.begin(), list.end());
    // The mapped address stays in the hosts file, so its name resolves, but it is neither put on
    // lo nor passed to the server.
    addresses.erase("::ffff:8.8.8.8");
    return addresses;
}

}  // namespace

std::string FileHostRig::set_up() {
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
        return ("unshare: " + std::string(strerror(errno)));
    // Without this, mounts made below could spread back to the namespace the process came from and
    // cover the machine's own /etc files.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return ("the namespace's mounts stay shared");
    if (!only_loopback_interface())
        return ("the namespace has an interface other than lo");
    if (!run_tool({"ip", "link", "set", "lo", "up"}))
        return ("lo did not come up");
    for (const auto& address : served_addresses()) {
        // Only IPv6 addresses contain a colon. The full prefix, /128 or /32, adds just the one
        // address, and nodad makes an IPv6 address usable at once, without the wait for duplicate
        // detection.
        const bool v6 = address.find(':') != std::string::npos;
        const bool added =
            v6 ? run_tool({"ip", "-6", "addr", "add", address + "/128", "dev", "lo", "nodad"})
               : run_tool({"ip", "addr", "add", address + "/32", "dev", "lo"});
        if (!added)
            return ("could not add " + address + " to lo");
    }
    std::string hosts_file;
    std::string names;
    for (const auto& [name, list] : file_host_names) {
        for (const auto& address : list)
            hosts_file += address + " " + name + "\n";
        // The spelling with a final dot goes into the hosts file but not into the server's list of
        // names.
        if (!name.ends_with('.'))
            names += (names.empty() ? "" : ",") + name;
    }
    if (!bind_over(folder_.path(), "hosts", hosts_file, "/etc/hosts") ||
        !bind_over(folder_.path(), "nsswitch.conf", "hosts: files\n", "/etc/nsswitch.conf") ||
        !bind_over(folder_.path(), "resolv.conf", "", "/etc/resolv.conf"))
        return ("could not bind the resolver files");
    std::string addresses;
    for (const auto& address : served_addresses()) {
        // The proxy address is left out of the list and passed separately with its port.
        if (address != file_host_proxy_address)
            addresses += (addresses.empty() ? "" : ",") + address;
    }
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/python3",
                                 std::string(CORVANTA_TEST_SUPPORT_DIR) + "/fake_file_server.py",
                                 folder_.path().string(), log_path().string(), names, addresses,
                                 file_host_proxy_address + ":3128"},
        tool_environment);
    // No line in time gives an empty optional, which also differs from "ready", so a timeout and a
    // wrong line both end here.
    if (server_->read_line(std::chrono::seconds(60)) != "ready")
        return ("the file host did not start");
    ca_file_ = folder_.path() / "ca.pem";
    return "";
}

// Reads the log afresh on each call. A file that does not exist, as after clear_log(), gives an
// empty list; a line that is not JSON throws.
std::vector<nlohmann::json> FileHostRig::requests() const {
    std::vector<nlohmann::json> entries;
    std::ifstream in(log_path());
    for (std::string line; std::getline(in, line);)
        entries.push_back(nlohmann::json::parse(line));
    return entries;
}

}  // namespace testing_support
