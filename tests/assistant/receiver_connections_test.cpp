// The receiver's book of connections in process: places before the token, turns after it, and a
// stop, over socket pairs whose ends show what was shut down.
#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "assistant/receiver_connections.hpp"

namespace {

using assistant::ReceiverConnections;

// One connection: the receiver's end, and the peer's end that sees a shutdown as the end of the
// stream.
struct Pair {
    platform::UniqueFd receiver;
    platform::UniqueFd peer;
};

Pair socket_pair() {
    int ends[2] = {-1, -1};
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    return Pair{platform::UniqueFd(ends[0]), platform::UniqueFd(ends[1])};
}

bool ended(const Pair& pair) {
    pollfd waited{pair.peer.get(), POLLIN, 0};
    char byte = 0;
    return ::poll(&waited, 1, 0) == 1 && ::recv(pair.peer.get(), &byte, 1, MSG_DONTWAIT) == 0;
}

ReceiverConnections::Id enter(ReceiverConnections& connections, const Pair& pair) {
    auto ending = platform::ShutdownHandle::of(pair.receiver);
    EXPECT_TRUE(ending);
    return connections.enter(std::move(ending).take()).value();
}

TEST(ReceiverConnections, TheOldestBeforeTheTokenGivesWay) {
    ReceiverConnections connections(2);
    std::vector<Pair> pairs;
    for (int i = 0; i < 4; ++i)
        pairs.push_back(socket_pair());
    const auto first = enter(connections, pairs[0]);
    const auto second = enter(connections, pairs[1]);
    // Past the token a connection holds no place and never gives way.
    ASSERT_TRUE(connections.passed(first));
    const auto third = enter(connections, pairs[2]);
    EXPECT_FALSE(ended(pairs[1]));
    const auto fourth = enter(connections, pairs[3]);
    EXPECT_TRUE(ended(pairs[1]));
    EXPECT_TRUE(connections.ended_from_outside(second));
    EXPECT_FALSE(connections.passed(second));
    for (const auto id : {first, third, fourth})
        EXPECT_FALSE(connections.ended_from_outside(id)) << id;
    EXPECT_FALSE(ended(pairs[0]));
    EXPECT_FALSE(ended(pairs[2]));
    EXPECT_FALSE(ended(pairs[3]));
}

TEST(ReceiverConnections, TurnsComeInTheOrderTheTokenWasShown) {
    ReceiverConnections connections(8);
    std::vector<Pair> pairs;
    std::vector<ReceiverConnections::Turn> turns;
    for (int i = 0; i < 3; ++i) {
        pairs.push_back(socket_pair());
        turns.push_back(connections.passed(enter(connections, pairs.back())).value());
    }
    ASSERT_TRUE(connections.wait_for_turn(turns[0]));
    auto third =
        std::async(std::launch::async, [&] { return connections.wait_for_turn(turns[2]); });
    // The second ends before its turn came: the third's turn follows the first's.
    connections.end_turn(turns[1]);
    EXPECT_EQ(third.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    connections.end_turn(turns[0]);
    EXPECT_TRUE(third.get());
}

TEST(ReceiverConnections, AStopEndsAllButTheRequestBeingHandled) {
    ReceiverConnections connections(8);
    std::vector<Pair> pairs;
    for (int i = 0; i < 3; ++i)
        pairs.push_back(socket_pair());
    const auto reading = enter(connections, pairs[0]);
    const auto waiting = enter(connections, pairs[1]);
    const auto handled = enter(connections, pairs[2]);
    const auto handled_turn = connections.passed(handled).value();
    const auto waiting_turn = connections.passed(waiting).value();
    ASSERT_TRUE(connections.wait_for_turn(handled_turn));
    ASSERT_TRUE(connections.handling(handled));
    auto waiter =
        std::async(std::launch::async, [&] { return connections.wait_for_turn(waiting_turn); });

    connections.stop();
    EXPECT_FALSE(waiter.get());
    EXPECT_TRUE(ended(pairs[0]));
    EXPECT_TRUE(ended(pairs[1]));
    EXPECT_FALSE(ended(pairs[2]));
    EXPECT_TRUE(connections.ended_from_outside(reading));
    EXPECT_FALSE(connections.handling(waiting));
    EXPECT_FALSE(connections.enter(platform::ShutdownHandle::of(pairs[0].receiver).take()));
}

}  // namespace
