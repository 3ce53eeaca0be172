/*
 * Brings up a private session bus and then a keyring daemon on it, and runs command-line clients
 * against the pair. The order is fixed: the bus prints its address, the address goes into the
 * shared environment, and everything started later finds the bus through it. The constructor
 * returns only once the login collection answers as the default one, so callers need no wait of
 * their own.
 */
#include "support/keyring_session.hpp"

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/desktop_home.hpp"

namespace testing_support {

namespace {

// Applies twice, once to the bus printing its address and once to the keyring, so a start can take
// about double this.
constexpr auto kStartLimit = std::chrono::seconds(15);

void write_bus_config(const std::filesystem::path& file, const std::filesystem::path& socket) {
    std::ofstream out(file);
    out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n  <type>session</type>\n"
           "  <listen>unix:path="
        << socket.string()
        << "</listen>\n  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n"
           "  </policy>\n</busconfig>\n";
}

}  // namespace

KeyringSession::KeyringSession(const std::filesystem::path& home)
    : environment_(desktop_home_environment(home)) {
    const std::filesystem::path socket = home / "run" / "bus";
    const std::filesystem::path config = home / "session-bus.conf";
    write_bus_config(config, socket);
    bus_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"dbus-daemon", "--config-file=" + config.string(), "--nofork",
                                 "--print-address=1"},
        environment_, true);
    // A started bus prints something like "unix:path=/h/run/bus,guid=..."; the comma in the
    // comparison keeps a longer path such as /h/run/bus2 from matching.
    const auto address = bus_->read_line(kStartLimit);
    // The address the bus prints is the socket this session named: no other bus answers here.
    if (!address || !address->starts_with("unix:path=" + socket.string() + ","))
        throw std::runtime_error("the private session bus did not start");
    // Must be set before the keyring starts, which would otherwise not know this bus.
    environment_["DBUS_SESSION_BUS_ADDRESS"] = *address;

    keyring_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"gnome-keyring-daemon", "--foreground", "--unlock",
                                 "--components=secrets"},
        environment_, true);
    keyring_->write("test-keyring-password");  // no newline: it is part of the password
    // The daemon reads the password up to end of input, so it unlocks nothing until this side is
    // closed.
    keyring_->close_input();
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    // Polls because the daemon gives no ready signal here: a failed call, or an alias that points
    // nowhere yet, lacks the path and counts as "not yet".
    while (gdbus_call({"org.freedesktop.Secret.Service.ReadAlias", "default"})
               .output.find("/collection/login") == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("gnome-keyring did not serve the login collection");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

KeyringSession::~KeyringSession() {
    // The keyring is a client of the bus, so it goes first. When the constructor throws, this
    // destructor does not run, but the members are destroyed in the same order, the reverse of
    // their declaration.
    keyring_.reset();
    bus_.reset();
}

ProgramRun KeyringSession::gdbus_call(const std::vector<std::string>& method_and_arguments) const {
    std::vector<std::string> argv{"gdbus",
                                  "call",
                                  "--session",
                                  "--dest",
                                  "org.freedesktop.secrets",
                                  "--object-path",
                                  "/org/freedesktop/secrets",
                                  "--method"};
    // The first element completes "--method"; the rest become the method's arguments in GVariant
    // text form, as the array in lock() shows.
    argv.insert(argv.end(), method_and_arguments.begin(), method_and_arguments.end());
    return run_program(argv, environment_);
}

ProgramRun KeyringSession::secret_tool(const std::vector<std::string>& arguments,
                                       const std::string& input) const {
    std::vector<std::string> argv{"secret-tool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_program(argv, environment_, input);
}

void KeyringSession::lock() const {
    const ProgramRun locked = gdbus_call(
        {"org.freedesktop.Secret.Service.Lock", "['/org/freedesktop/secrets/collection/login']"});
    if (locked.exit_code != 0)
        throw std::runtime_error("could not lock the login collection");
}

}  // namespace testing_support
