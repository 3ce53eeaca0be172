/*
 * Sends one request at a time through a libcurl handle that the client owns and reuses. send()
 * clears the handle, sets it up from the request and the client's options, and blocks while
 * libcurl passes header lines to keep_header and body blocks to keep_body. Both write into a
 * Transfer on send()'s stack, which is why it has to live until the transfer returns. The outcome
 * code and the status together then decide between a failure, a full response and a partial one.
 */
#include "platform/curl_http.hpp"

#include "platform/ascii_case.hpp"
#include "platform/curl_easy.hpp"

namespace platform {

namespace {

struct Transfer {
    HttpResponse response;
    std::size_t limit = 0;
};

// Strips line ends only at the back, where libcurl leaves the CR LF of a header line; the result
// is a view into the caller's buffer and must be copied to be kept.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

std::size_t keep_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    // A block that would cross the limit is dropped whole: with a limit of 10 and 8 bytes kept, a
    // block of 3 leaves the body at 8. Reaching the limit exactly is still allowed.
    if (transfer.response.body.size() + length > transfer.limit) {
        // Stops the transfer; the response is answered with what was kept.
        transfer.response.body_over_limit = true;
        return 0;
    }
    transfer.response.body.append(data, length);
    return length;
}

std::size_t keep_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
        // A new response (after 100 Continue): only the last one's headers count.
        transfer.response.headers.clear();
        return length;
    }
    // Only the first colon splits, so a value may hold more of them. "Content-Type: text/html" is
    // kept as "Content-Type" and "text/html"; the blank line that ends the head has no colon and
    // is skipped.
    const auto colon = line.find(':');
    if (colon != std::string_view::npos)
        transfer.response.headers.emplace_back(std::string(line.substr(0, colon)),
                                               std::string(trimmed(line.substr(colon + 1))));
    return length;
}

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (equal_ignoring_ascii_case(key, name))
            return value;
    }
    return std::nullopt;
}

Result<HttpClient> HttpClient::create(HttpClientOptions options) {
    libcurl::EasyPtr handle = libcurl::new_easy();
    if (!handle)
        return fail("libcurl could not create a handle");
    // From here the client owns the handle, and its destructor cleans it up.
    return HttpClient(handle.release(), std::move(options));
}

HttpClient::HttpClient(HttpClient&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), options_(std::move(other.options_)) {}

HttpClient& HttpClient::operator=(HttpClient&& other) noexcept {
    if (this != &other) {
        if (handle_ != nullptr)
            curl_easy_cleanup(static_cast<CURL*>(handle_));
        handle_ = std::exchange(other.handle_, nullptr);
        options_ = std::move(other.options_);
    }
    return *this;
}

HttpClient::~HttpClient() {
    if (handle_ != nullptr)
        curl_easy_cleanup(static_cast<CURL*>(handle_));
}

Result<HttpResponse> HttpClient::send(const HttpRequest& request) {
    CURL* curl = static_cast<CURL*>(handle_);
    // Drops what the previous request set, such as a POST body or a custom method, while the
    // handle keeps its open connections for reuse.
    curl_easy_reset(curl);
    Transfer transfer;
    transfer.limit = options_.body_limit;
    libcurl::SlistPtr headers;
    for (const auto& [name, value] : request.headers) {
        if (!libcurl::append(headers, name + ": " + value))
            return fail("libcurl could not add a header");
    }
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    libcurl::set_basics(curl, {options_.ca_file, options_.timeout, request.ends_at_exit});
    if (request.method != "GET") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying, so the request must stay unchanged until the
        // transfer returns. The size given next lets a body hold zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
        // CUSTOMREQUEST replaces just the method's name: a "PUT" is still sent the way a POST is,
        // body included.
        if (request.method != "POST")
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, keep_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    const CURLcode outcome = curl_easy_perform(curl);
    // Asked for whatever the outcome; the status stays 0 when no response line arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &transfer.response.status);
    // The list is freed on return but the handle lives on, so it must not keep the pointer.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    // Tested first, because stopping in keep_body is a failed outcome too and would otherwise be
    // marked as interrupted below.
    if (outcome == CURLE_WRITE_ERROR && transfer.response.body_over_limit)
        return std::move(transfer.response);
    if (outcome != CURLE_OK && transfer.response.status == 0)
        return fail(curl_easy_strerror(outcome));
    transfer.response.body_interrupted = outcome != CURLE_OK;
    return std::move(transfer.response);
}

}  // namespace platform
