#pragma once
// What the loopback listener makes of one request the browser (or anything else on this machine)
// sends it.
#include <string>
#include <string_view>

namespace auth {

enum class CallbackVerdict {
    Rejected,  // answered 400; the sign-in keeps waiting
    Ending,    // answered 400; the sign-in ends with `text`
    Accepted,  // answered 200; `text` is the code
};

struct CallbackOutcome {
    CallbackVerdict verdict;
    std::string text;
};

// `request` is every byte read from the connection; `listener_address` is "127.0.0.1:PORT".
// Only a request that carries the expected state can end the sign-in.
CallbackOutcome judge_callback(std::string_view request, std::string_view listener_address,
                               std::string_view expected_state);

}  // namespace auth
