/*
 * Builds the library fixture and carries it to the host as request text. Each call of
 * valid_library parses the text afresh, so a test may change its copy freely. request_line turns
 * arguments into text through with_literals, and answer_of sends such a line and parses the reply.
 */
#include "booth/support_library.hpp"

#include <stdexcept>

namespace booth_test {

namespace {

// Includes the opening quote, because the search runs over dumped text and the quote has to go
// with the prefix.
constexpr std::string_view kRawPrefix = "\"@raw:";

}  // namespace

Json valid_library() {
    return Json::parse(R"({
      "version": 1,
      "selectedEventId": "wedding",
      "editor": {"zoom": 2},
      "events": [
        {"id": "wedding", "name": "Wedding", "colour": "gold",
         "settings": {"photoCount": 4, "countdown": 3, "boothTemplateId": "strip",
                      "magnetTemplateId": "magnet", "printLimits": true, "digitalZoom": 1.5}},
        {"id": "party", "name": "Фотобудка party",
         "settings": {"photoCount": 1, "countdown": 30, "boothTemplateId": "strip",
                      "magnetTemplateId": "magnet"}}
      ],
      "templates": [
        {"id": "strip", "name": "Strip", "kind": "booth", "width": 50, "height": 150,
         "backgroundPath": "/nowhere/background.png",
         "slots": [{"x": 5, "y": 5, "width": 40, "height": 30, "photoIndex": 0},
                   {"x": 5, "y": 40, "width": 40, "height": 30, "photoIndex": 3, "tilt": 1}],
         "textRect": {"x": 5, "y": 130, "width": 40, "height": 10},
         "layers": [{"id": "title", "type": "text", "x": 1, "y": 1, "width": 10, "height": 5,
                     "rotation": -360, "text": "Hello"},
                    {"id": "logo", "type": "image", "x": 0, "y": 0, "width": 50, "height": 150,
                     "rotation": 0, "assetPath": "/nowhere/logo.png"}]},
        {"id": "magnet", "name": "Magnet", "kind": "magnet", "width": 100, "height": 100,
         "slots": [{"x": 0, "y": 0, "width": 100, "height": 100, "photoIndex": 0}],
         "textRect": {"x": 0, "y": 90, "width": 100, "height": 10},
         "layers": [{"id": "title", "type": "survey", "x": 0, "y": 0, "width": 1, "height": 1,
                     "rotation": 45}]}
      ]
    })");
}

Json library_of_size(std::size_t bytes) {
    Json library = valid_library();
    // The empty key goes in before measuring, so its name, quotes and comma are counted. Each 'p'
    // then adds one byte: with a base of 1500, a request for 2000 pads 500.
    library["padding"] = "";
    const std::size_t base = library.dump().size();
    if (bytes < base)
        throw std::invalid_argument("library smaller than its fixture");
    library["padding"] = std::string(bytes - base, 'p');
    return library;
}

std::string with_literals(const Json& value) {
    std::string text = value.dump();
    for (auto at = text.find(kRawPrefix); at != std::string::npos; at = text.find(kRawPrefix, at)) {
        // The literal ends at the next quote, so it cannot hold one itself. "@raw:3.0" with its
        // quotes becomes a bare 3.0.
        const auto end = text.find('"', at + kRawPrefix.size());
        const std::string literal =
            text.substr(at + kRawPrefix.size(), end - at - kRawPrefix.size());
        text.replace(at, end + 1 - at, literal);
    }
    return text;
}

std::string request_line(std::string_view command, const Json& arguments) {
    // The command is inserted without escaping, so it must be plain text.
    return R"({"cmd":")" + std::string(command) + R"(","args":)" + with_literals(arguments) + "}";
}

Json answer_of(testing_support::TestHost& host, const std::string& line) {
    const std::string answer = host.request(line);
    // Checked before parsing, so a silent host is not reported as a JSON error.
    if (answer.empty())
        throw std::runtime_error("the host answered nothing");
    return Json::parse(answer);
}

}  // namespace booth_test
