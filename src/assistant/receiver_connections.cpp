/*
 * Keeps the list of a run's connections and lets their requests through one at a time, all under
 * one mutex and one condition variable. A connection enters, trades its token for a turn number,
 * waits until that number is served, is marked as handling, ends its turn and leaves. Each turn
 * given out has to be ended, even unused, or later turns wait until the stop.
 */
#include "assistant/receiver_connections.hpp"

#include <algorithm>

namespace assistant {

std::list<ReceiverConnections::Connection>::iterator ReceiverConnections::find(Id id) {
    return std::find_if(connections_.begin(), connections_.end(),
                        [id](const Connection& connection) { return connection.id == id; });
}

std::list<ReceiverConnections::Connection>::const_iterator ReceiverConnections::find(Id id) const {
    return std::find_if(connections_.begin(), connections_.end(),
                        [id](const Connection& connection) { return connection.id == id; });
}

std::size_t ReceiverConnections::count(State state) const {
    return static_cast<std::size_t>(
        std::count_if(connections_.begin(), connections_.end(),
                      [state](const Connection& connection) { return connection.state == state; }));
}

// Its thread's waits wake and find the stream closed; the thread closes its socket itself.
void ReceiverConnections::give_way(Connection& connection) {
    connection.state = State::GaveWay;
    connection.ending.shut_down();
}

// Counts only connections told to end whose threads have not left yet, so a burst of newcomers
// cannot pile up closing threads. False means the limit ran out.
bool ReceiverConnections::wait_for_room(std::chrono::milliseconds limit) {
    std::unique_lock held(mutex_);
    return changed_.wait_for(held, limit, [this] { return count(State::GaveWay) < places_; });
}

std::optional<ReceiverConnections::Id> ReceiverConnections::enter(platform::ShutdownHandle ending) {
    const std::lock_guard held(mutex_);
    if (stopped_)
        return std::nullopt;
    // New connections are appended, so the first match is the oldest. With 16 places taken, a
    // seventeenth ends the first one still before its token; those already past it are not counted
    // or ended.
    if (count(State::BeforeToken) >= places_) {
        const auto oldest = std::find_if(
            connections_.begin(), connections_.end(),
            [](const Connection& connection) { return connection.state == State::BeforeToken; });
        give_way(*oldest);
    }
    connections_.push_back(Connection{next_id_, std::move(ending), State::BeforeToken});
    return next_id_++;
}

std::optional<ReceiverConnections::Turn> ReceiverConnections::passed(Id id) {
    const std::lock_guard held(mutex_);
    const auto connection = find(id);
    // State and turn change under one lock, so a connection that gave way gets no turn, and one
    // with a turn can no longer be made to give way.
    if (stopped_ || connection == connections_.end() || connection->state != State::BeforeToken)
        return std::nullopt;
    connection->state = State::Authorised;
    return next_turn_++;
}

bool ReceiverConnections::wait_for_turn(Turn turn) {
    std::unique_lock held(mutex_);
    changed_.wait(held, [this, turn] { return stopped_ || serving_ == turn; });
    // A stop wins even when the turn has come.
    return !stopped_;
}

bool ReceiverConnections::handling(Id id) {
    const std::lock_guard held(mutex_);
    const auto connection = find(id);
    if (stopped_ || connection == connections_.end())
        return false;
    // From here on stop() leaves the stream open, so the answer can still be sent.
    connection->state = State::Handling;
    return true;
}

void ReceiverConnections::end_turn(Turn turn) {
    {
        const std::lock_guard held(mutex_);
        // A turn can end before it is served. If 3 is being served and 4 and 5 have ended, both
        // are kept in the set; when 3 ends, the loop below steps over them and serves 6.
        if (turn != serving_) {
            ended_early_.insert(turn);
            return;
        }
        ++serving_;
        while (ended_early_.erase(serving_) == 1)
            ++serving_;
    }
    changed_.notify_all();
}

void ReceiverConnections::leave(Id id) {
    {
        const std::lock_guard held(mutex_);
        const auto connection = find(id);
        if (connection != connections_.end())
            connections_.erase(connection);
    }
    // Wakes all, since waiters for room and for different turns share the condition variable.
    changed_.notify_all();
}

bool ReceiverConnections::ended_from_outside(Id id) const {
    const std::lock_guard held(mutex_);
    const auto connection = find(id);
    return stopped_ || connection == connections_.end() || connection->state == State::GaveWay;
}

void ReceiverConnections::stop() {
    {
        const std::lock_guard held(mutex_);
        stopped_ = true;
        for (Connection& connection : connections_) {
            if (connection.state != State::Handling)
                connection.ending.shut_down();
        }
    }
    changed_.notify_all();
}

}  // namespace assistant
