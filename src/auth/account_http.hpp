#pragma once
// The account's side of HTTP: the client every account call builds, the token endpoint, and the
// user messages of failed answers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "auth/cloud_settings.hpp"
#include "auth/form_encoding.hpp"
#include "auth/records.hpp"
#include "platform/curl_http.hpp"
#include "platform/result.hpp"

namespace auth {

// 15 seconds for a whole request, no redirects followed.
Result<platform::HttpClient> client(const CloudSettings& cloud);

// Whole seconds since the Unix epoch; 0 before it.
std::uint64_t now();

// "https://" + the API host + path.
std::string api_url(const CloudSettings& cloud, std::string_view path);

platform::HttpRequest form_post(std::string url, const std::vector<FormPair>& pairs);

// One grant at the token endpoint; "client_id" goes first.
Result<Tokens> token_request(const CloudSettings& cloud, const std::vector<FormPair>& pairs);

// The user message of an answer whose status is outside 200 to 299.
std::string http_error(const platform::HttpResponse& response);

// Best effort: the service forgets the refresh token. The outcome is not reported.
bool revoke(const CloudSettings& cloud, const std::string& refresh_token);

}  // namespace auth
