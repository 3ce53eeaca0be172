// An update on offer for the browser tests: keys, a certificate, the fake update service and a
// signed installer of version 0.13.15 it trickles out. Writes one JSON line on standard output
// (the test host's update options, its data folder and the installer's size) and keeps the
// service until standard input ends.
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/file_content.hpp"
#include "updates/support_update_host.hpp"

int main() {
    update_fixtures::UpdateWorld world;
    const std::string signature = world.serve_installer("installer.exe");
    const auto size = world.served("installer.exe").size();
    // About six seconds of download, so that the page's 2 s poll sees the bar rise.
    const std::string trickle = "trickle=" + std::to_string(size / 30 + 1) + ",200";
    world.offer("0.13.15", world.server().installer_url("installer.exe", trickle), signature);
    world.turn_automatic_off();
    // The manifest comes after 3 s, so that the page sees the check under way.
    testing_support::write_file(world.root() / "served" / "manifest-1.delay", "3");
    auto arguments = world.host_arguments();
    arguments.erase(arguments.begin(), arguments.begin() + 2);  // the data folder comes apart
    std::cout << nlohmann::json{{"args", arguments},
                                {"data", world.data().string()},
                                {"size", size}}
                     .dump()
              << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
    }
    return 0;
}
