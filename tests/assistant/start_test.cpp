// Starting and stopping the receiver through the test host, and the first thing a paired device
// asks: GET /v1/health over TLS, pinned to the pairing's fingerprint.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <regex>
#include <thread>

#include "assistant/support_receiver.hpp"
#include "support/file_content.hpp"

namespace {

using receiver_test::Json;
using receiver_test::Receiver;

TEST(AssistantStart, HealthOverTlsAndTheStatusAsWritten) {
    Receiver receiver;
    const Json started = receiver.start();
    ASSERT_TRUE(started.contains("ok")) << started.dump();
    const std::string port = std::to_string(receiver.port());
    const Json& pairing = receiver.pairing();
    const std::regex hex64("[0-9a-f]{64}");
    EXPECT_TRUE(std::regex_match(pairing.at("token").get<std::string>(), hex64));
    EXPECT_TRUE(std::regex_match(pairing.at("serverId").get<std::string>(), hex64));
    EXPECT_TRUE(std::regex_match(pairing.at("fingerprint").get<std::string>(), hex64));

    // The whole line is compared, so key order and spacing count. The port appears twice, in the
    // pairing's address and as a field of its own, and both must be the port in use.
    const std::string expected_status =
        R"({"ok":{"acceptMarginClipping":false,"allowedPresetIds":[")" +
        receiver.preset_ids().at(0) + R"("],"lan":false,"pairing":{"fingerprint":")" +
        receiver.fingerprint() + R"(","name":"CORVANTA Print","serverId":")" +
        pairing.at("serverId").get<std::string>() + R"(","token":")" + receiver.token() +
        R"(","url":"https://127.0.0.1:)" + port + R"(","version":1},"port":)" + port +
        R"(,"running":true}})";
    EXPECT_EQ(receiver.session().answer_line("assistant_status", Json::object()), expected_status);

    const receiver_test::Reply health = receiver.get("/v1/health");
    EXPECT_TRUE(health.pinned);
    // The version is copied from the answer, so this comparison checks only its place in the text;
    // its form, three numbers with dots, is checked separately below.
    const std::string body = R"({"app":"CORVANTA Print","protocol":1,"serverId":")" +
                             pairing.at("serverId").get<std::string>() + R"(","version":")" +
                             health.json().value("version", "") + "\"}";
    // The length comes from the expected body, so a wrong Content-Length shows here even if the
    // body itself is right.
    EXPECT_EQ(health.head, receiver_test::head_for(200, "OK", body.size()));
    EXPECT_EQ(health.body, body);
    EXPECT_TRUE(std::regex_match(health.json().at("version").get<std::string>(),
                                 std::regex("[0-9]+\\.[0-9]+\\.[0-9]+")));

    EXPECT_EQ(receiver.stop(), Json({{"ok", nullptr}}));
    EXPECT_EQ(receiver.session().answer_line("assistant_status", Json::object()),
              R"({"ok":{"running":false}})");
    // Stopping a receiver that is not running is no error and gives the same answer.
    EXPECT_EQ(receiver.stop(), Json({{"ok", nullptr}}));
}

TEST(AssistantStart, RefusalsInTheirOrder) {
    Receiver receiver(2);
    const std::string port_text = "Choose a port from 1024 and at least one allowed preset";
    const std::string ready = receiver.preset_ids().at(0);
    // The same ID twenty times: the limit counts entries, not different presets, so twenty pass
    // and the list with one more is refused.
    const std::vector<std::string> twenty(20, ready);
    std::vector<std::string> twenty_one = twenty;
    twenty_one.push_back(ready);
    const Json not_ready = receiver.session().new_preset("Not ready", "office");

    struct Case {
        Json arguments;
        std::string error;  // "" when the start succeeds
    };
    // The rows go from form to content. Port 1023 is one below the limit, and the malformed IDs
    // get the same text as an empty list. "gone" is well formed and fails only when it is looked
    // up, and the last row names presets that both exist, one of them not configured.
    const std::vector<Case> cases{
        {{{"port", 1023}, {"presetIds", {ready}}}, port_text},
        {{{"presetIds", Json::array()}}, port_text},
        {{{"presetIds", twenty_one}}, port_text},
        {{{"presetIds", {"a.b"}}}, port_text},
        {{{"presetIds", {"a b"}}}, port_text},
        {{{"presetIds", {std::string(101, 'a')}}}, port_text},
        {{{"presetIds", {"gone"}}}, "That preset no longer exists. Choose or create a preset."},
        {{{"presetIds", {ready, not_ready.at("id")}}},
         "Configure every allowed printer preset first"},
    };
    for (const Case& row : cases) {
        // Every row starts from a valid port and then overwrites what it names, so only the first
        // row has a bad port and the others fail for their preset list.
        Json arguments{{"port", receiver_test::unused_port()}, {"allowLan", false}};
        arguments.update(row.arguments);
        EXPECT_EQ(receiver.session().error("assistant_start", arguments), row.error)
            << row.arguments.dump();
    }
    // None of the refused starts may leave a receiver running, or the successful start below would
    // be refused too.
    EXPECT_EQ(receiver.session().answer_line("assistant_status", Json::object()),
              R"({"ok":{"running":false}})");

    // Twenty entries, one repeated, are kept as given.
    const Json started = receiver.start({{"presetIds", twenty}, {"acceptMarginClipping", nullptr}});
    ASSERT_TRUE(started.contains("ok")) << started.dump();
    EXPECT_EQ(started.at("ok").at("allowedPresetIds"), Json(twenty));
    // A null for this setting counts as false and is reported that way.
    EXPECT_EQ(started.at("ok").at("acceptMarginClipping"), false);
    // The port is the receiver's own, yet the answer is about the running receiver and not about a
    // port in use, so that check comes before binding.
    EXPECT_EQ(receiver.session().error(
                  "assistant_start",
                  {{"port", receiver.port()}, {"allowLan", false}, {"presetIds", twenty}}),
              "Stop Assistant before changing its settings");

    // The preset guard holds only allowed presets of a running receiver.
    const Json form{{"preset",
                     {{"id", ready},
                      {"name", "Renamed"},
                      {"printerId", receiver.session().printer_id("office")},
                      {"scalePercent", 100},
                      {"offsetXMm", 0},
                      {"offsetYMm", 0}}}};
    EXPECT_EQ(receiver.session().error("save_preset", form),
              "Stop Assistant before changing an allowed printer preset");
    receiver.stop();
    // The same form is accepted once the receiver has stopped, so the refusal above came from the
    // running receiver and not from the form's values.
    EXPECT_TRUE(receiver.session().call("save_preset", form).contains("ok"));
}

TEST(AssistantStart, APortHeldElsewhereIsTheSystemsText) {
    Receiver receiver;
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, so bind lets the system pick a free one, and getsockname reads back
    // which it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // On Linux a listening socket keeps the address taken even for a socket that sets
    // SO_REUSEADDR.
    ASSERT_EQ(::listen(holder, 1), 0);
    ::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);
    EXPECT_EQ(receiver.session().error(
                  "assistant_start",
                  {{"port", port}, {"allowLan", false}, {"presetIds", receiver.preset_ids()}}),
              "Could not start Assistant: Address already in use (os error 98)");
    ::close(holder);
    EXPECT_EQ(receiver.session().answer_line("assistant_status", Json::object()),
              R"({"ok":{"running":false}})");
}

}  // namespace

namespace {

TEST(AssistantStart, ADeletedIdentityMeansANewPairingAndTheOldTokenRefused) {
    Receiver receiver;
    ASSERT_TRUE(receiver.start().contains("ok"));
    // A copy, because the later starts replace what the receiver holds and the old values are
    // needed for comparison.
    const Json old_pairing = receiver.pairing();
    const std::string old_bearer = receiver.bearer();
    receiver.stop();
    ASSERT_TRUE(receiver.start().contains("ok"));
    // A plain restart keeps the pairing, so the change further down can only come from the deleted
    // file.
    EXPECT_EQ(receiver.pairing().at("token"), old_pairing.at("token"));
    EXPECT_EQ(receiver.pairing().at("fingerprint"), old_pairing.at("fingerprint"));
    receiver.stop();

    // Removed while the receiver is stopped, so that the next start finds no identity and has to
    // make a new one.
    std::filesystem::remove(receiver.data() / "assistant-private" / "identity.json");
    ASSERT_TRUE(receiver.start().contains("ok"));
    for (const char* key : {"token", "serverId", "fingerprint"})
        EXPECT_NE(receiver.pairing().at(key), old_pairing.at(key)) << key;
    // The request is well formed and carries a token that used to be valid, so the refusal is
    // about the token alone.
    const receiver_test::Reply refused = receiver.send(
        receiver_test::request_text("GET", "/v1/health", {{"Authorization", old_bearer}}));
    EXPECT_EQ(refused.body, R"({"error":"Pairing code required"})");
    EXPECT_EQ(receiver.last_error(), "Pairing code required");
}

}  // namespace

namespace {

// The exit hook stops the receiver; a connection still being read does not hold the host up.
TEST(AssistantStart, TheHostEndsCleanlyWithARequestInProgress) {
    // Declared outside the scope on purpose: the destructor of a future from std::async waits for
    // its task. Inside, it would be destroyed before the receiver, and the test would wait for the
    // request to finish before the host was asked to end.
    std::future<receiver_test::Reply> device;
    const auto started = std::chrono::steady_clock::now();
    {
        Receiver receiver;
        ASSERT_TRUE(receiver.start().contains("ok"));
        // Only the request line is sent, without the blank line that ends the headers, so the
        // receiver is left waiting for more.
        device = std::async(std::launch::async,
                            [&receiver] { return receiver.send("GET /v1/health HTTP/1.1\r\n"); });
        // Gives the connection time to open and the line time to arrive before the host is told to
        // end.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // Leaving the scope ends the host's input; the session expects exit code 0.
    }
    // The limit covers the start and the half second of sleep as well as the shutdown.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    // The reply is not looked at, since a connection cut off by the stop owes no particular
    // answer.
    device.wait();
}

}  // namespace
