/*
 * Creates libcurl handles after the global start-up, applies the shared transfer settings, and
 * wraps libcurl's lists and address parts so that their memory has an owner.
 */
#include "platform/curl_easy.hpp"

#include <mutex>

#include "platform/curl_exit.hpp"

namespace platform::libcurl {

namespace {

// A result other than 0 makes libcurl abort the transfer; the progress numbers play no part.
int end_for_exit(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return transfers_end_for_exit() ? 1 : 0;
}

}  // namespace

void initialize_once() {
    static std::once_flag once;
    // Threads that arrive during the first call wait until it has finished.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

EasyPtr new_easy() {
    initialize_once();
    return EasyPtr(curl_easy_init());
}

bool append(SlistPtr& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr)
        return false;
    // libcurl appended to the list it was given and answers its head.
    static_cast<void>(list.release());
    // Had list still owned the old head, this reset would free nodes that are part of grown.
    list.reset(grown);
    return true;
}

// Stops at the first refusal, leaving the handle with only the settings accepted so far. A
// time-out of 0 means no limit to libcurl.
bool set_basics(CURL* handle, const Basics& basics) {
    bool set = curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
               curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    if (basics.timeout)
        set = set && curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS,
                                      static_cast<long>(basics.timeout->count())) == CURLE_OK;
    // The built-in certificate folder would be trusted beside the file otherwise.
    if (basics.ca_file)
        set = set &&
              curl_easy_setopt(handle, CURLOPT_CAINFO, basics.ca_file->c_str()) == CURLE_OK &&
              curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr) == CURLE_OK;
    // libcurl calls the transfer-info function only while NOPROGRESS is 0, so both settings are
    // needed.
    if (basics.ends_at_exit)
        set = set && curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
              curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, end_for_exit) == CURLE_OK;
    return set;
}

std::optional<std::string> url_part(CURLU* url, CURLUPart part, unsigned flags) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr)
        return std::nullopt;
    // Owns libcurl's buffer while the next line copies it, and frees it even if that copy throws.
    const TextPtr owned(text);
    return std::string(text);
}

}  // namespace platform::libcurl
