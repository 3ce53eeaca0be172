#pragma once
// What printing an event sheet by hand needs around the test host: presets with saved settings on
// the test printers, made as the front end makes them and copied into the account rig's data
// folder, and a fake service that answers as account 7 for every request.
#include <filesystem>
#include <string>
#include <vector>

#include "support/account_rig.hpp"
#include "support/manual_session.hpp"
#include "support/signed_in_host.hpp"

namespace sheet_print_fixture {

inline constexpr const char* settings_ok =
    R"({"kind": "print_settings", "ok": true, "options": {"media": "na_index-4x6-ext_6x8in", "copies": "1"}})";
inline const std::string prints_path = "/api/v1/events/ev-1/prints/42";

// One preset a queue, in order; answers their ids.
inline std::vector<std::string> presets_with_settings(const std::filesystem::path& data,
                                                      const std::vector<std::string>& queues) {
    manual::use_test_printers();
    manual::Session session(std::vector<std::string>(queues.size(), settings_ok));
    std::vector<std::string> ids;
    for (const std::string& queue : queues) {
        ids.push_back(session.new_preset(queue == "photo" ? "Photo 6x8" : queue, queue).at("id"));
        session.ok("open_print_settings", {{"presetId", ids.back()}});
    }
    std::filesystem::create_directories(data);
    std::filesystem::copy(session.data() / "state.json", data / "state.json");
    std::filesystem::copy(session.data() / "snapshots", data / "snapshots",
                          std::filesystem::copy_options::recursive);
    return ids;
}

// A stored session of account 7; the probe finds no events and sheet 42 of "ev-1" can be marked
// printed.
inline void signed_in_as_seven(testing_support::AccountRig& rig) {
    testing_support::keep_signed_in(rig);
    rig.server().default_reply("/api/v1/events", {200, R"({"page":1,"totalPages":0,"data":[]})"});
    rig.server().default_reply(
        prints_path,
        {200,
         R"({"id":42,"name":"p","amount":1,"createdAt":"2026-01-02T03:04:05Z",)"
         R"("contentType":"application/pdf","fileUrl":"https://files.example/f","isPrinted":true})"});
}

}  // namespace sheet_print_fixture
