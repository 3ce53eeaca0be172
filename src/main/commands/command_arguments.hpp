#pragma once
// Taking a command's JSON arguments: each parameter in declared order, by its camelCase key,
// converted to its kind; the first one that cannot be taken ends the invocation with its text.
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "json/value.hpp"
#include "platform/result.hpp"

namespace app {

enum class ArgumentKind {
    String,
    Boolean,
    UnsignedInteger16,
    UnsignedInteger32,
    UnsignedInteger,  // machine-sized
    Number,
    StringList,
    UnsignedIntegerList,
    ValueList,
    Value,   // any JSON
    Record,  // read by the record's own reader
};

enum class Presence { Required, Optional };

// A record's reader, used only to check a value; the command reads it again from the tree.
using RecordCheck = Status (*)(const json::Value& value);

struct Parameter {
    std::string_view key;
    ArgumentKind kind;
    Presence presence = Presence::Required;
    RecordCheck record = nullptr;  // for ArgumentKind::Record
};

// The taken parameters by key; an absent optional parameter is null. Keys no parameter names are
// not kept.
class Arguments {
  public:
    explicit Arguments(nlohmann::json values) : values_(std::move(values)) {}
    const nlohmann::json& value(std::string_view key) const;
    // An optional parameter's value, none when it was absent.
    template <class T>
    std::optional<T> optional(std::string_view key) const {
        const nlohmann::json& given = value(key);
        if (given.is_null())
            return std::nullopt;
        return given.get<T>();
    }

  private:
    nlohmann::json values_;
};

// Takes `parameters` out of `payload`, the JSON object of the invocation. A payload that is not an
// object has no keys; a binary payload (nlohmann::json::binary) stands for an invocation that
// carried raw bytes instead of JSON.
Result<Arguments> take_arguments(std::string_view command, std::span<const Parameter> parameters,
                                 const nlohmann::json& payload);

}  // namespace app
