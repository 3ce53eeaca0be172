// Peers without the token, on the same machine as the paired devices: eight that send their
// ClientHello a byte a second from addresses of their own and come back whenever they are dropped,
// or 128 that connect and say nothing. A paired device's health request is still answered at once,
// and twenty uploads of two devices meanwhile are stored and printed once each.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "assistant/support_receiver.hpp"
#include "platform/crypto_sha256.hpp"
#include "support/file_content.hpp"

namespace {

using receiver_test::Json;
using receiver_test::Receiver;
using receiver_test::Reply;
using namespace std::chrono_literals;

constexpr int devices = 2;
constexpr int uploads_per_device = 10;
constexpr int health_rounds = 5;

// The ClientHello of the system's TLS client with its defaults.
std::string client_hello() {
    const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(
        SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    const std::unique_ptr<SSL, decltype(&SSL_free)> client(SSL_new(context.get()), SSL_free);
    BIO* incoming = BIO_new(BIO_s_mem());
    BIO* outgoing = BIO_new(BIO_s_mem());
    SSL_set_bio(client.get(), incoming, outgoing);
    (void)SSL_connect(client.get());
    char* bytes = nullptr;
    const long length = BIO_get_mem_data(outgoing, &bytes);
    return std::string(bytes, static_cast<std::size_t>(length));
}

int connected_socket(const std::string& from, std::uint16_t port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(socket, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

// True when the receiver ended the connection within `limit`.
bool dropped_within(int socket, std::chrono::milliseconds limit) {
    pollfd waited{socket, POLLIN, 0};
    if (::poll(&waited, 1, static_cast<int>(limit.count())) <= 0)
        return false;
    char byte = 0;
    return ::recv(socket, &byte, 1, MSG_DONTWAIT) <= 0;
}

class UnpairedPeers {
  public:
    enum class Kind { TricklingHello, Silent };

    UnpairedPeers(Kind kind, std::uint16_t port) {
        if (kind == Kind::Silent) {
            for (int i = 0; i < 128; ++i)
                held_.push_back(connected_socket("127.0.0.1", port));
            return;
        }
        for (int i = 0; i < 8; ++i)
            threads_.emplace_back(
                [this, port, i] { trickle("127.0.0." + std::to_string(2 + i), port); });
    }

    ~UnpairedPeers() { stop(); }

    void stop() {
        stopping_ = true;
        for (std::thread& thread : threads_)
            thread.join();
        threads_.clear();
        for (const int socket : held_)
            ::close(socket);
        held_.clear();
    }

    int connected() const {
        return static_cast<int>(
            std::count_if(held_.begin(), held_.end(), [](int socket) { return socket >= 0; }));
    }
    int connections() const { return connections_; }

  private:
    // One peer: its ClientHello a byte a second, and back half a second after each drop.
    void trickle(const std::string& from, std::uint16_t port) {
        const std::string hello = client_hello();
        while (!stopping_) {
            const int socket = connected_socket(from, port);
            if (socket < 0) {
                std::this_thread::sleep_for(100ms);
                continue;
            }
            ++connections_;
            for (std::size_t at = 0; !stopping_ && at < hello.size(); ++at) {
                if (::send(socket, &hello[at], 1, MSG_NOSIGNAL) != 1 ||
                    dropped_within(socket, 1000ms))
                    break;
            }
            ::close(socket);
            std::this_thread::sleep_for(500ms);
        }
    }

    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::vector<std::thread> threads_;
    std::vector<int> held_;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

class Unpaired : public ::testing::TestWithParam<UnpairedPeers::Kind> {
  protected:
    void SetUp() override { ASSERT_TRUE(receiver.start().contains("ok")); }

    std::string sheet(int device, int upload) {
        const auto path = receiver.data().parent_path() /
                          ("d" + std::to_string(device) + "-" + std::to_string(upload) + ".pdf");
        manual::write_pdf(path, 1, 100 + device, 100 + upload);
        return testing_support::read_file(path);
    }

    // Ten uploads one after the other; the status line of each.
    std::vector<std::pair<std::string, std::string>> device_run(int device) {
        std::vector<std::pair<std::string, std::string>> outcomes;
        for (int k = 0; k < uploads_per_device; ++k) {
            const std::string id = "d" + std::to_string(device) + "-u" + std::to_string(k);
            const std::string body = sheet(device, k);
            const Reply reply =
                receiver.post("/v1/jobs/" + id + "?presetId=" + receiver.preset_ids().at(0) +
                                  "&widthMm=210&heightMm=297",
                              body, {{"x-artwork-sha256", platform::sha256_hex(body)}});
            outcomes.emplace_back(id, reply.head.substr(0, reply.head.find("\r\n")) + reply.error);
        }
        return outcomes;
    }

    Receiver receiver;
};

TEST_P(Unpaired, PairedDevicesAreServedMeanwhile) {
    const std::size_t documents_before = manual::received_documents("office").size();
    UnpairedPeers peers(GetParam(), receiver.port());
    // Time for every peer to be connected and taken in.
    std::this_thread::sleep_for(1500ms);
    if (GetParam() == UnpairedPeers::Kind::Silent) {
        ASSERT_EQ(peers.connected(), 128);
    }

    std::vector<double> seconds;
    for (int round = 0; round < health_rounds; ++round) {
        const Reply health =
            receiver.send(receiver_test::request_text("GET", "/v1/health",
                                                      {{"Authorization", receiver.bearer()}}),
                          {{"timeout", 20}});
        ASSERT_EQ(health.head.substr(0, 17), "HTTP/1.1 200 OK\r\n") << health.error;
        seconds.push_back(health.seconds);
    }
    std::cout << "health answered in " << median(seconds) * 1000 << " ms (median of "
              << health_rounds << ")\n";
    EXPECT_LT(median(seconds), 2.0);

    std::vector<std::pair<std::string, std::string>> outcomes;
    std::mutex guard;
    std::vector<std::thread> threads;
    for (int device = 0; device < devices; ++device) {
        threads.emplace_back([this, device, &outcomes, &guard] {
            const auto mine = device_run(device);
            const std::lock_guard held(guard);
            outcomes.insert(outcomes.end(), mine.begin(), mine.end());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    if (GetParam() == UnpairedPeers::Kind::TricklingHello) {
        // Each is dropped at its deadline and comes back; on a quick run the uploads may all be
        // done before the first deadline passes.
        const auto give_up = std::chrono::steady_clock::now() + 15s;
        while (peers.connections() <= 8 && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(100ms);
        EXPECT_GT(peers.connections(), 8);
    }
    peers.stop();

    std::set<std::string> accepted;
    for (const auto& [id, status_line] : outcomes) {
        EXPECT_EQ(status_line, "HTTP/1.1 202 Accepted") << id;
        accepted.insert(id);
    }
    ASSERT_EQ(accepted.size(), std::size_t{devices * uploads_per_device});

    Json jobs;
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < deadline) {
        jobs = receiver.session().ok("assistant_jobs", Json::object());
        if (jobs.size() == accepted.size() &&
            std::all_of(jobs.begin(), jobs.end(),
                        [](const Json& job) { return job.value("status", "") == "submitted"; }))
            break;
        std::this_thread::sleep_for(200ms);
    }
    std::set<std::string> submitted;
    for (const Json& job : jobs) {
        EXPECT_EQ(job.at("status"), "submitted") << job.dump();
        submitted.insert(job.at("id").get<std::string>());
    }
    EXPECT_EQ(submitted, accepted);
    const Json history = receiver.session().saved_state().at("jobs");
    EXPECT_EQ(history.size(), accepted.size());
    EXPECT_EQ(manual::received_documents("office").size() - documents_before, accepted.size());
}

INSTANTIATE_TEST_SUITE_P(Peers, Unpaired,
                         ::testing::Values(UnpairedPeers::Kind::TricklingHello,
                                           UnpairedPeers::Kind::Silent),
                         [](const auto& info) {
                             return info.param == UnpairedPeers::Kind::Silent
                                        ? std::string("SilentConnections")
                                        : std::string("ClientHelloByteBySecond");
                         });

}  // namespace

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Before its handshake is done a peer gets no answer: it is closed when its five seconds are up,
// however steadily it sends.
TEST(UnpairedPeer, AHandshakeStillUnfinishedAfterFiveSecondsIsClosed) {
    Receiver receiver;
    ASSERT_TRUE(receiver.start().contains("ok"));
    const std::string hello = client_hello();
    const int socket = connected_socket("127.0.0.2", receiver.port());
    ASSERT_GE(socket, 0);
    const auto started = std::chrono::steady_clock::now();
    bool dropped = false;
    for (std::size_t at = 0; at < hello.size() && !dropped && seconds_since(started) < 40; ++at) {
        ASSERT_EQ(::send(socket, &hello[at], 1, MSG_NOSIGNAL), 1);
        dropped = dropped_within(socket, 250ms);
    }
    const double took = seconds_since(started);
    EXPECT_TRUE(dropped);
    EXPECT_GE(took, 4.5);
    EXPECT_LT(took, 8);
    ::close(socket);
}

// Sixteen connections before the token fill every place; one more takes the place of the first.
TEST(UnpairedPeer, ANewConnectionTakesThePlaceOfTheOldest) {
    Receiver receiver;
    ASSERT_TRUE(receiver.start().contains("ok"));
    std::vector<int> sockets;
    for (int i = 0; i < 17; ++i) {
        sockets.push_back(connected_socket("127.0.0." + std::to_string(2 + i), receiver.port()));
        ASSERT_GE(sockets.back(), 0);
        // Taken in before the next one comes.
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(dropped_within(sockets.front(), 1000ms));
    for (std::size_t i = 1; i < sockets.size(); ++i)
        EXPECT_FALSE(dropped_within(sockets[i], 0ms)) << i;
    for (const int socket : sockets)
        ::close(socket);
}

// A stop ends every connection still being read, not one after the other.
TEST(UnpairedPeer, AStopEndsEveryConnectionInFlight) {
    Receiver receiver;
    ASSERT_TRUE(receiver.start().contains("ok"));
    std::vector<int> sockets;
    for (int i = 0; i < 4; ++i) {
        sockets.push_back(connected_socket("127.0.0." + std::to_string(2 + i), receiver.port()));
        ASSERT_GE(sockets.back(), 0);
    }
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(receiver.stop(), Json({{"ok", nullptr}}));
    const auto stopped = std::chrono::steady_clock::now();
    for (const int socket : sockets) {
        EXPECT_TRUE(dropped_within(socket, 2000ms));
        ::close(socket);
    }
    EXPECT_LT(seconds_since(stopped), 2.0);
}

}  // namespace
