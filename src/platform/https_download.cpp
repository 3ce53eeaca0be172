/*
 * Fetches one HTTPS resource into memory and splits addresses into scheme and normalised text.
 * https_get sets up a libcurl handle whose callbacks share one Transfer: the body callback
 * collects data and enforces the size cap, and the progress callback watches the stop flag. Either
 * can abort the transfer, after which https_get turns the outcome into a body or an error text.
 */
#include "platform/https_download.hpp"

#include "platform/curl_easy.hpp"

namespace platform {

namespace {

constexpr long kMaxRedirects = 5;

struct Transfer {
    const HttpsRequest& request;
    CURL* handle;
    std::string body;
    bool reserved = false;
    bool too_large = false;
};

// libcurl gives -1 when the response announced no length.
std::optional<std::uint64_t> announced_length(CURL* handle) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK ||
        length < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(length);
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    const std::optional<std::uint64_t> announced = announced_length(transfer.handle);
    const std::uint64_t limit = transfer.request.max_bytes;
    // The body never exceeds the limit, so the subtraction cannot wrap. With a limit of 100 and 90
    // bytes held, a chunk of 10 fits and one of 11 is refused.
    if ((announced && *announced > limit) || length > limit - transfer.body.size()) {
        transfer.too_large = true;
        return CURL_WRITEFUNC_ERROR;
    }
    // The announced length is reserved only when it lies within the limit.
    if (!transfer.reserved && announced) {
        transfer.body.reserve(static_cast<std::size_t>(*announced));
        transfer.reserved = true;
    }
    transfer.body.append(data, length);
    if (transfer.request.on_chunk)
        transfer.request.on_chunk(length, announced);
    return length;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& transfer = *static_cast<Transfer*>(user);
    const std::atomic<bool>* stop = transfer.request.stop;
    // A non-zero return makes libcurl abort the transfer; without a stop flag it runs on.
    return stop && stop->load() ? 1 : 0;
}

template <class Value>
void set(CURL* handle, CURLoption option, Value value) {
    curl_easy_setopt(handle, option, value);
}

}  // namespace

Result<std::string> https_get(const HttpsRequest& request) {
    const libcurl::EasyPtr handle = libcurl::new_easy();
    if (!handle)
        return fail("could not start an HTTPS request");
    CURL* curl = handle.get();
    // libcurl holds pointers to this, the headers and the error buffer, so all must stay in place
    // until the transfer has ended.
    Transfer transfer{request, curl, {}};
    libcurl::SlistPtr headers;
    for (const std::string& header : request.headers) {
        if (!libcurl::append(headers, header))
            return fail("could not build the request headers");
    }
    // Starts empty so that the check after the transfer can tell whether libcurl wrote a message.
    char error_text[CURL_ERROR_SIZE] = {};
    set(curl, CURLOPT_URL, request.url.c_str());
    set(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set(curl, CURLOPT_FOLLOWLOCATION, 1L);
    set(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    set(curl, CURLOPT_FAILONERROR, 1L);
    set(curl, CURLOPT_ERRORBUFFER, error_text);
    set(curl, CURLOPT_USERAGENT, "corvanta-updater/1");
    set(curl, CURLOPT_HTTPHEADER, headers.get());
    set(curl, CURLOPT_WRITEFUNCTION, on_body);
    set(curl, CURLOPT_WRITEDATA, &transfer);
    set(curl, CURLOPT_NOPROGRESS, 0L);
    set(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    set(curl, CURLOPT_XFERINFODATA, &transfer);
    set(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_bytes));
    libcurl::set_basics(curl, {request.ca_file, request.timeout});
    if (request.stall_bytes_per_second) {
        set(curl, CURLOPT_LOW_SPEED_LIMIT, *request.stall_bytes_per_second);
        set(curl, CURLOPT_LOW_SPEED_TIME, request.stall_seconds);
    }
    const CURLcode code = curl_easy_perform(curl);
    // Checked before the result code, because stopping in on_body would otherwise show up as a
    // mere write error.
    if (transfer.too_large)
        return fail("the response is larger than allowed");
    if (code != CURLE_OK)
        return fail(error_text[0] != '\0' ? std::string(error_text) : curl_easy_strerror(code));
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // libcurl itself fails only statuses from 400 up, so others outside the 200s, such as 304, are
    // caught here.
    if (status < 200 || status > 299)
        return fail("the server answered status " + std::to_string(status));
    return std::move(transfer.body);
}

// Text without a scheme fails. A scheme that libcurl cannot transfer still parses, which leaves
// the judgement to the caller.
Result<ParsedUrl> parse_url(const std::string& text) {
    const libcurl::UrlPtr url(curl_url());
    if (!url ||
        curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return fail("not an address: " + text);
    auto scheme = libcurl::url_part(url.get(), CURLUPART_SCHEME);
    auto whole = libcurl::url_part(url.get(), CURLUPART_URL);
    if (!scheme || !whole)
        return fail("not an address: " + text);
    return ParsedUrl{std::move(*scheme), std::move(*whole)};
}

}  // namespace platform
