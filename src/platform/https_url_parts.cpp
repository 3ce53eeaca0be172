/*
 * Splits an address into its parts, or swaps its host, with libcurl's URL parser. Both public
 * functions parse the text into a handle of their own, so no parsed state outlives a call.
 */
#include "platform/https_url_parts.hpp"

#include "platform/curl_easy.hpp"

namespace platform {

namespace {

// The flag also admits schemes this libcurl cannot fetch, so a caller that wants https alone has
// to compare the scheme itself.
Result<libcurl::UrlPtr> parsed(const std::string& text) {
    libcurl::initialize_once();
    libcurl::UrlPtr url(curl_url());
    if (!url ||
        curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return fail("not an address");
    return url;
}

}  // namespace

Result<UrlParts> url_parts(const std::string& text) {
    const libcurl::UrlPtr url = TRY(parsed(text));
    return UrlParts{libcurl::url_part(url.get(), CURLUPART_SCHEME),
                    libcurl::url_part(url.get(), CURLUPART_HOST),
                    libcurl::url_part(url.get(), CURLUPART_PORT),
                    libcurl::url_part(url.get(), CURLUPART_USER),
                    libcurl::url_part(url.get(), CURLUPART_PASSWORD),
                    libcurl::url_part(url.get(), CURLUPART_FRAGMENT)};
}

Result<std::string> url_with_host(const std::string& text, const std::string& host) {
    const libcurl::UrlPtr url = TRY(parsed(text));
    if (curl_url_set(url.get(), CURLUPART_HOST, host.c_str(), 0) != CURLUE_OK)
        return fail("not a host: " + host);
    // An https address on port 443 comes back without the port, while one on 8443 keeps it.
    auto serialised = libcurl::url_part(url.get(), CURLUPART_URL, CURLU_NO_DEFAULT_PORT);
    if (!serialised)
        return fail("not an address");
    return std::move(*serialised);
}

}  // namespace platform
