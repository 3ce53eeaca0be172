#pragma once
// One printer installed on the machine, as the front end lists it. Only ever written.
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"

namespace native {

struct Printer {
    std::string id;                    // "win-" and the SHA-256 of the name's UTF-8 bytes
    std::string name;                  // the queue name
    std::string state;                 // "stopped", "printing" or "idle"
    std::vector<std::string> reasons;  // in the fixed order of the status bits
};

}  // namespace native

template <>
struct json::Record<native::Printer> {
    static constexpr std::string_view name = "Printer";
    static auto fields() {
        using T = native::Printer;
        return std::tuple{required("id", &T::id), required("name", &T::name),
                          required("state", &T::state), required("reasons", &T::reasons)};
    }
};
