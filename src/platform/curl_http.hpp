#pragma once
// Blocking HTTPS requests over libcurl: one handle per client, a time-out for the whole request,
// no redirects followed (a redirect reaches the caller as it came) and a cap on the body kept.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.hpp"

namespace platform {

using HttpHeader = std::pair<std::string, std::string>;

struct HttpRequest {
    std::string method;  // "GET" or "POST"
    std::string url;
    std::vector<HttpHeader> headers;
    std::string body;  // sent with POST
    // Cut once the application exits; a request whose lost answer costs more than a repeat
    // (a token rotation) is never marked.
    bool ends_at_exit = false;
};

struct HttpResponse {
    long status = 0;
    std::vector<HttpHeader> headers;  // of the final response, names as the server wrote them
    std::string body;
    bool body_over_limit = false;   // more arrived than the client keeps; `body` is then partial
    bool body_interrupted = false;  // the answer broke off after its head; `body` is partial

    // The first header of that name, compared without letter case.
    std::optional<std::string> header(std::string_view name) const;
};

struct HttpClientOptions {
    std::chrono::seconds timeout{15};
    std::size_t body_limit = std::size_t{4} * 1024 * 1024;
    // Trusted instead of the system's certificates when given.
    std::optional<std::filesystem::path> ca_file;
};

class HttpClient {
  public:
    // Fails only when libcurl cannot make a handle; the text says why.
    static Result<HttpClient> create(HttpClientOptions options);

    HttpClient(HttpClient&& other) noexcept;
    HttpClient& operator=(HttpClient&& other) noexcept;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;
    ~HttpClient();

    // The response, or libcurl's text when nothing was sent or no answer's head came in time.
    Result<HttpResponse> send(const HttpRequest& request);

  private:
    HttpClient(void* handle, HttpClientOptions options)
        : handle_(handle), options_(std::move(options)) {}

    void* handle_ = nullptr;
    HttpClientOptions options_;
};

}  // namespace platform
