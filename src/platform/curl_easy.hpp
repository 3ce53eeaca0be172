#pragma once
// What every libcurl transfer of ours shares: owners of libcurl's objects, one deleter per type,
// the process-wide start-up, and the settings no request goes without.
#include <curl/curl.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace platform::libcurl {

struct EasyFree {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextFree {
    void operator()(char* text) const { curl_free(text); }
};

using EasyPtr = std::unique_ptr<CURL, EasyFree>;
using SlistPtr = std::unique_ptr<curl_slist, SlistFree>;
using UrlPtr = std::unique_ptr<CURLU, UrlFree>;
using TextPtr = std::unique_ptr<char, TextFree>;

// libcurl's global start-up, once a process, before its first handle.
void initialize_once();

// A new easy handle, libcurl started first; null when libcurl cannot make one.
EasyPtr new_easy();

// False when libcurl could not grow the list; it is then as it was.
bool append(SlistPtr& list, const std::string& line);

struct Basics {
    std::optional<std::filesystem::path> ca_file;      // its roots trusted instead of the system's
    std::optional<std::chrono::milliseconds> timeout;  // the whole request, body included
    bool ends_at_exit = false;                         // cut once the application exits
};

// HTTPS only, no signals (transfers run on worker threads), the time-out, the trusted roots and,
// when asked, the end at exit (through the transfer-info callback, which is then taken). False
// when libcurl refused one of them.
bool set_basics(CURL* handle, const Basics& basics);

// One part of a parsed address, or nothing when it has none.
std::optional<std::string> url_part(CURLU* url, CURLUPart part, unsigned flags = 0);

}  // namespace platform::libcurl
