#pragma once
// A command's typed answer as the JSON the front end receives: the record's JSON form, written
// straight from the record in its declared field order, null for an answer without a value, or
// the error text unchanged.
#include <utility>

#include "json/tree.hpp"
#include "main/commands/command.hpp"

namespace app {

template <class T>
CommandReply command_reply(Result<T> answer) {
    if (!answer)
        return fail(std::move(answer).error());
    return json::CompactText::of(*answer);
}

// A tree answer is written as the tree itself.
inline CommandReply command_reply(Result<json::Tree> answer) {
    if (!answer)
        return fail(std::move(answer).error());
    return *answer;
}

inline CommandReply command_reply(Status answer) {
    if (!answer)
        return fail(std::move(answer).error());
    return nlohmann::json(nullptr);
}

}  // namespace app
