/*
 * Fetches the scheduler's queues in one request, parses the answer into Queue records and turns
 * each of those into a PrinterInfo. Parsing is finished before the first PrinterInfo is built,
 * because a class needs the device URIs of its members and these may come later in the answer. The
 * outcome of the request is read from libcups' last error, so it has to be checked before another
 * libcups call can replace it. The info_bytes functions measure finished records for callers that
 * work with a buffer size.
 */
#include "platform/cups_printer_list.hpp"

#include <cups/cups.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "platform/cups_device_uri.hpp"
#include "platform/cups_error.hpp"
#include "platform/cups_handles.hpp"
#include "platform/cups_printer_status.hpp"

namespace platform {
namespace {

constexpr std::size_t fixed_record_bytes = 136;

// One printer group of the scheduler's answer.
struct Queue {
    // Stays empty when the answer has no such attribute or its value is not a string, which is
    // kept apart from an empty text.
    std::optional<std::string> name;
    std::optional<std::string> device_uri;
    std::optional<std::string> make_and_model;
    std::vector<std::string> member_names;
    std::vector<std::string> reasons;
    int type = 0;
    int state = 0;
    int jobs = 0;
};

std::optional<std::string> text_of(ipp_attribute_t* attribute) {
    const char* text = ippGetString(attribute, 0, nullptr);
    if (text == nullptr)
        return std::nullopt;
    return std::string(text);
}

std::vector<std::string> texts_of(ipp_attribute_t* attribute) {
    std::vector<std::string> texts;
    for (int i = 0; i < ippGetCount(attribute); ++i) {
        if (const char* text = ippGetString(attribute, i, nullptr))
            texts.emplace_back(text);
    }
    return texts;
}

// The attribute must have a name, since a string_view cannot be built from a null pointer;
// read_queues tests this before the call. Names not listed here are ignored, and a repeated name
// overwrites the earlier value.
void read_attribute(Queue& queue, ipp_attribute_t* attribute) {
    const std::string_view name = ippGetName(attribute);
    if (name == "printer-name")
        queue.name = text_of(attribute);
    if (name == "device-uri")
        queue.device_uri = text_of(attribute);
    if (name == "printer-make-and-model")
        queue.make_and_model = text_of(attribute);
    if (name == "member-names")
        queue.member_names = texts_of(attribute);
    if (name == "printer-state-reasons")
        queue.reasons = texts_of(attribute);
    if (name == "printer-type")
        queue.type = ippGetInteger(attribute, 0);
    if (name == "printer-state")
        queue.state = ippGetInteger(attribute, 0);
    if (name == "queued-job-count")
        queue.jobs = ippGetInteger(attribute, 0);
}

// libcups keeps the answer as one flat run of attributes and ends a group with a nameless
// separator. Operation attributes, separator, printer group, separator, printer group thus gives
// two queues: the first inner loop skips ahead to a printer group, the second reads until the
// group tag changes or a name is null.
std::vector<Queue> read_queues(ipp_t* response) {
    std::vector<Queue> queues;
    ipp_attribute_t* attribute = ippFirstAttribute(response);
    while (attribute != nullptr) {
        while (attribute != nullptr && ippGetGroupTag(attribute) != IPP_TAG_PRINTER) {
            attribute = ippNextAttribute(response);
        }
        if (attribute == nullptr)
            break;
        // The reference holds only until the next emplace_back, which may move the vector's
        // elements; the group is read completely before that.
        Queue& queue = queues.emplace_back();
        while (attribute != nullptr && ippGetGroupTag(attribute) == IPP_TAG_PRINTER &&
               ippGetName(attribute) != nullptr) {
            read_attribute(queue, attribute);
            attribute = ippNextAttribute(response);
        }
    }
    return queues;
}

bool is_loopback(std::string_view host) {
    return host == "localhost" || host.starts_with("127.") || host == "::1" || host == "[::1]";
}

// Empty when the scheduler runs on this machine, else its host name.
std::string server_name() {
    std::string_view server = cupsServer();
    // A leading slash is the path of a domain socket, which is local. The test for empty comes
    // first because front() needs a character.
    if (server.empty() || server.front() == '/')
        return {};
    std::string_view host = server;
    // A bracketed IPv6 address has colons of its own, so it is cut after the bracket and not at
    // the last colon: "[::1]:631" gives "[::1]", while "printhost:631" gives "printhost".
    if (host.front() == '[') {
        host = host.substr(0, host.find(']') + 1);
    } else if (const auto colon = host.rfind(':'); colon != std::string_view::npos) {
        host = host.substr(0, colon);
    }
    return is_loopback(host) ? std::string() : std::string(host);
}

// A queue without a name matches nothing, not even an empty name. The pointer leads into queues
// and is valid only while that vector is unchanged.
const Queue* find_queue(const std::vector<Queue>& queues, std::string_view name) {
    const auto found = std::find_if(queues.begin(), queues.end(),
                                    [&](const Queue& queue) { return queue.name == name; });
    return found == queues.end() ? nullptr : &*found;
}

std::optional<std::string> device_port(const Queue& queue) {
    if (!queue.device_uri)
        return std::nullopt;
    return without_userinfo(*queue.device_uri);
}

// A class drives each of its members' devices: the ports of a pool, separated by commas.
std::string class_ports(const Queue& pool, const std::vector<Queue>& queues) {
    std::string ports;
    for (const auto& member_name : pool.member_names) {
        const Queue* member = find_queue(queues, member_name);
        const auto port = member ? device_port(*member) : std::nullopt;
        if (!ports.empty())
            ports += ',';
        // A member that is not in the list, or has no device URI, is represented by its queue
        // name. Members a and b, with a URI for a alone, give a's port, a comma and "b".
        ports += port.value_or(member_name);
    }
    return ports;
}

// Takes the whole list because a class looks up its members there. A negative job count becomes 0
// first; cast directly, -1 would turn into 4294967295.
PrinterInfo info_of(const Queue& queue, const std::vector<Queue>& queues,
                    const std::string& server) {
    const bool is_class = (queue.type & CUPS_PRINTER_CLASS) != 0;
    return PrinterInfo{
        .printer_name = queue.name,
        .server_name = server,
        .port_name = is_class ? std::optional(class_ports(queue, queues)) : device_port(queue),
        .driver_name = queue.make_and_model,
        .status = status_bits(queue.state, queue.reasons),
        .jobs = static_cast<std::uint32_t>(std::max(queue.jobs, 0)),
    };
}

cups::IppPtr printers_request() {
    // These are the names read_attribute looks for. A new field needs its name in both places, as
    // the request asks for nothing else.
    static constexpr std::array<const char*, 8> attributes = {
        "printer-name",     "printer-type", "printer-state", "printer-state-reasons",
        "queued-job-count", "device-uri",   "member-names",  "printer-make-and-model"};
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(attributes.size()), nullptr, attributes.data());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    return cups::IppPtr(request);
}

std::size_t text_bytes(const std::optional<std::string>& text) {
    // Counts two bytes for each byte of the text plus the NUL: "Lab" takes 2 * (3 + 1) = 8. For
    // UTF-8 beyond ASCII this is an upper bound, since a character never needs more UTF-16 units
    // than UTF-8 bytes. An absent text takes nothing, an empty one 2 bytes.
    return text ? 2 * (text->size() + 1) : 0;
}

// libcups answers a failed connection with whatever errno its later calls left ("Bad file
// descriptor"); connecting once more gives its own reason for the failure.
std::string unreachable_text() {
    http_t* connection = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(),
                                      1, 30000, nullptr);
    if (connection != nullptr)
        httpClose(connection);
    return "The print system could not be reached: " + cups_error_text();
}

}  // namespace

Result<std::vector<PrinterInfo>> cups_printer_list() {
    // cupsDoRequest frees the request itself, hence the release().
    cups::IppPtr response(cupsDoRequest(CUPS_HTTP_DEFAULT, printers_request().release(), "/"));
    // "Not found" is the scheduler's way of saying that it has no queues, so it must be handled
    // before the general test for errors below.
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
        return std::vector<PrinterInfo>{};
    if (cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
        return fail(unreachable_text());
    // Successful statuses have the lowest numbers in IPP, so whatever lies above this one is an
    // error.
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING)
        return fail(cups_error_text());
    const auto queues = read_queues(response.get());
    const auto server = server_name();
    std::vector<PrinterInfo> infos;
    infos.reserve(queues.size());
    for (const auto& queue : queues)
        infos.push_back(info_of(queue, queues, server));
    return infos;
}

std::size_t info_bytes(const PrinterInfo& info) {
    return fixed_record_bytes + text_bytes(info.printer_name) + text_bytes(info.server_name) +
           text_bytes(info.port_name) + text_bytes(info.driver_name);
}

std::size_t info_bytes(const std::vector<PrinterInfo>& infos) {
    std::size_t total = 0;
    for (const auto& info : infos)
        total += info_bytes(info);
    return total;
}

}  // namespace platform
