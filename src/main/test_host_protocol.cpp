#include "main/test_host_protocol.hpp"

#include "json/tree.hpp"

namespace app {

namespace {

Error invalid_request(const std::string& reason) {
    return Error{"The test host expects {\"cmd\": \"<command name>\", \"args\": {...}}: " + reason};
}

}  // namespace

Result<HostRequest> parse_request_line(std::string_view line) {
    auto parsed = json::parse_tree(line);
    if (!parsed)
        return invalid_request(parsed.error());
    if (!parsed->is_object())
        return invalid_request("the line is not a JSON object");
    auto command = parsed->find("cmd");
    if (command == parsed->end() || !command->is_string())
        return invalid_request("\"cmd\" must be a string");
    HostRequest request{command->get<std::string>(), nlohmann::json::object()};
    if (auto arguments = parsed->find("args"); arguments != parsed->end() && !arguments->is_null())
        request.arguments = *arguments;
    return request;
}

std::string answer_line(const CommandReply& reply) {
    std::string line;
    json::Writer writer(line);
    writer.begin_object();
    if (reply) {
        writer.key("ok");
        writer.compact_value(reply->text());
    } else {
        writer.key("error");
        writer.string(reply.error());
    }
    writer.end_object();
    return line;
}

}  // namespace app
