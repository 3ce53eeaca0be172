/*
 * Checks an invocation's JSON payload against a command's declared parameters and copies the
 * accepted values into an Arguments object. take_arguments walks the parameters in order,
 * check_kind picks the typed reader for each, and the first failure ends the walk with a text
 * naming the key and the command. Values are kept as the JSON they arrived as, so a command body
 * converts them again when it reads them.
 */
#include "main/commands/command_arguments.hpp"

#include <cstdint>
#include <vector>

#include "json/tree.hpp"

namespace app {

namespace {

// Runs the reader for T only to learn whether it succeeds: the converted value is dropped and the
// reader's error text is passed on.
template <class T>
Status read_as(const json::Value& value) {
    auto read = json::Codec<T>::read(value, json::ReadContext{});
    if (!read)
        return fail(std::move(read).error());
    return {};
}

Status check_kind(const Parameter& parameter, const json::Value& value) {
    switch (parameter.kind) {
        case ArgumentKind::String:
            return read_as<std::string>(value);
        case ArgumentKind::Boolean:
            return read_as<bool>(value);
        case ArgumentKind::UnsignedInteger16:
            return read_as<std::uint16_t>(value);
        case ArgumentKind::UnsignedInteger32:
            return read_as<std::uint32_t>(value);
        case ArgumentKind::UnsignedInteger:
            return read_as<std::uint64_t>(value);
        case ArgumentKind::Number:
            return read_as<double>(value);
        case ArgumentKind::StringList:
            return read_as<std::vector<std::string>>(value);
        case ArgumentKind::UnsignedIntegerList:
            return read_as<std::vector<std::uint64_t>>(value);
        case ArgumentKind::ValueList:
            return read_as<std::vector<json::Tree>>(value);
        case ArgumentKind::Value:
            // Any JSON is a value, except that null stands for a missing one.
            if (value.kind == json::Kind::Null)
                return json::invalid_type({}, value, json::Codec<json::Tree>::expected());
            return {};
        case ArgumentKind::Record:
            // The pointer is called without a test and defaults to null, so a parameter of this
            // kind must set its record check.
            return parameter.record(value);
    }
    return {};
}

// Wraps the reason for a refusal. A missing "presetId" of inspect_document gives: invalid args
// `presetId` for command `inspect_document`: command inspect_document missing required key
// presetId.
std::string invalid_arguments_text(std::string_view key, std::string_view command,
                                   std::string_view reason) {
    std::string text = "invalid args `";
    text.append(key).append("` for command `").append(command).append("`: ").append(reason);
    return text;
}

std::string missing_key_text(std::string_view command, std::string_view key) {
    std::string text = "command ";
    text.append(command).append(" missing required key ").append(key);
    return text;
}

std::string bytes_payload_text(std::string_view command, std::string_view key) {
    std::string text = "command ";
    text.append(command)
        .append(" expected a value for key ")
        .append(key)
        .append(" but the IPC call used a bytes payload");
    return text;
}

// Points into the payload, so the result lives only as long as the payload does. A key that is
// present with a JSON null still gives a non-null pointer, which lets take_arguments tell it from
// a missing key.
const nlohmann::json* member(const nlohmann::json& payload, std::string_view key) {
    if (!payload.is_object())
        return nullptr;
    auto found = payload.find(key);
    return found == payload.end() ? nullptr : &*found;
}

}  // namespace

const nlohmann::json& Arguments::value(std::string_view key) const {
    // A static null gives the returned reference something lasting to refer to, so a key that was
    // not taken reads the same as an absent optional parameter.
    static const nlohmann::json absent;
    auto found = values_.find(key);
    return found == values_.end() ? absent : *found;
}

Result<Arguments> take_arguments(std::string_view command, std::span<const Parameter> parameters,
                                 const nlohmann::json& payload) {
    nlohmann::json taken = nlohmann::json::object();
    for (const Parameter& parameter : parameters) {
        // Tested inside the loop so that the text can name the first parameter, optional or not; a
        // command without parameters accepts a bytes payload.
        if (payload.is_binary())
            return fail(invalid_arguments_text(parameter.key, command,
                                               bytes_payload_text(command, parameter.key)));
        const nlohmann::json* given = member(payload, parameter.key);
        const bool absent = given == nullptr || given->is_null();
        if (absent && parameter.presence == Presence::Optional) {
            taken[std::string(parameter.key)] = nullptr;
            continue;
        }
        // Only a missing key is refused here. A required parameter given as null goes on to
        // check_kind, where the reader for its kind decides.
        if (given == nullptr)
            return fail(invalid_arguments_text(parameter.key, command,
                                               missing_key_text(command, parameter.key)));
        Status checked = check_kind(parameter, json::value_of(*given));
        if (!checked)
            return fail(invalid_arguments_text(parameter.key, command, checked.error()));
        taken[std::string(parameter.key)] = *given;
    }
    return Arguments(std::move(taken));
}

}  // namespace app
