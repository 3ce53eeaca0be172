#pragma once
// The connections of one running receiver. A connection that has not yet shown the token holds one
// of a few places, and when every place is taken the oldest of them gives way to a new one, so
// that no peer without the token keeps anyone waiting. Requests that passed the token take turns:
// one at a time, in the order in which they passed it.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <set>

#include "platform/net_listener.hpp"

namespace assistant {

class ReceiverConnections {
  public:
    using Id = std::uint64_t;
    using Turn = std::uint64_t;

    explicit ReceiverConnections(std::size_t places) : places_(places) {}

    // Waits up to `limit` while connections that gave way are still ending, so that their threads
    // stay few; true when a new connection may be taken.
    bool wait_for_room(std::chrono::milliseconds limit);
    // A place for a connection just accepted, taken from the oldest connection still before the
    // token when every place is in use; `ending` ends the connection from here. None once stopped.
    std::optional<Id> enter(platform::ShutdownHandle ending);
    // The connection showed the token: it leaves its place and gets the next turn. None when it
    // gave way or the receiver stopped meanwhile.
    std::optional<Turn> passed(Id id);
    // Waits until `turn` comes; false when the receiver stopped first.
    bool wait_for_turn(Turn turn);
    // The request is handled from now on and a stop leaves it to be answered; false when the
    // receiver has stopped already.
    bool handling(Id id);
    // Hands the turn on, also when it never came.
    void end_turn(Turn turn);
    // The connection has ended.
    void leave(Id id);
    // A new connection took its place, or the receiver stopped: it ends without an answer.
    bool ended_from_outside(Id id) const;
    // Ends every connection in flight but those being handled, and every wait for a turn.
    void stop();

  private:
    enum class State { BeforeToken, GaveWay, Authorised, Handling };
    struct Connection {
        Id id;
        platform::ShutdownHandle ending;
        State state;
    };

    std::list<Connection>::iterator find(Id id);
    std::list<Connection>::const_iterator find(Id id) const;
    std::size_t count(State state) const;
    void give_way(Connection& connection);

    const std::size_t places_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::list<Connection> connections_;  // in the order they were accepted
    Id next_id_ = 0;
    Turn next_turn_ = 0;
    Turn serving_ = 0;
    std::set<Turn> ended_early_;  // turns handed on before they came
    bool stopped_ = false;
};

}  // namespace assistant
