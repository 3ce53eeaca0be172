/*
 * Answers requests on a custom scheme with files from the disk. Each request is first turned into
 * a canonical path, then put to the `in_scope` callback, and only then opened and streamed with a
 * guessed media type. The `FileScheme` passed at installation is kept by address and read on each
 * request, so it must stay in place as long as the context can call back.
 */
#include "platform/webkit_file_scheme.hpp"

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/gtk_handles.hpp"

namespace platform::webkit_file_scheme {
namespace {

// Finishing with an error completes the request, so callers return straight afterwards.
void refuse(WebKitURISchemeRequest* request, GIOErrorEnum code, const char* text) {
    gtk::ErrorHandle error(g_error_new_literal(G_IO_ERROR, code, text));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

// The canonical file a request names, or nothing when it names none: another host, a path that is
// not absolute or does not decode (an escaped NUL), a file that does not exist.
std::optional<std::filesystem::path> requested_file(const FileScheme& scheme,
                                                    WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const std::string prefix = scheme.scheme + "://" + scheme.host + "/";
    if (uri == nullptr || !std::string_view(uri).starts_with(prefix))
        return std::nullopt;
    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    // The path arrives percent-encoded: `/a%20b.png` becomes `/a b.png`. A null result covers both
    // a missing path and one that cannot be decoded.
    gtk::Text decoded(raw_path != nullptr ? g_uri_unescape_string(raw_path, nullptr) : nullptr);
    if (!decoded)
        return std::nullopt;
    const std::filesystem::path path(decoded.get());
    if (!path.is_absolute())
        return std::nullopt;
    std::error_code error;
    // Resolves symbolic links and `..` before the scope is asked, so the decision is about the
    // real target: `/a/b/../c` is judged as `/a/c`, and a link inside an allowed folder by where
    // it points.
    auto canonical = std::filesystem::canonical(path, error);
    if (error)
        return std::nullopt;
    return canonical;
}

// Guesses from the file name alone, as no content is passed in, so the extension decides. An
// unknown type falls back to plain bytes.
std::string media_type(const std::filesystem::path& file) {
    gtk::Text guessed(g_content_type_guess(file.c_str(), nullptr, 0, nullptr));
    gtk::Text type(guessed ? g_content_type_get_mime_type(guessed.get()) : nullptr);
    return type ? type.get() : "application/octet-stream";
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto& scheme = *static_cast<const FileScheme*>(data);
    const auto file = requested_file(scheme, request);
    // A missing file and one out of scope get the same refusal, so the page cannot tell from the
    // answer whether a path exists.
    if (!file || !scheme.in_scope(*file)) {
        refuse(request, G_IO_ERROR_PERMISSION_DENIED, "This file is not open to the page.");
        return;
    }
    gtk::Object<GFile> handle(g_file_new_for_path(file->c_str()));
    GError* raw_error = nullptr;
    gtk::Object<GFileInputStream> stream(g_file_read(handle.get(), nullptr, &raw_error));
    // Taken over only after the read has had its chance to fill it; the handle is there to free
    // the error, whose text is not passed to the page.
    gtk::ErrorHandle error(raw_error);
    gtk::Object<GFileInfo> info(
        stream ? g_file_input_stream_query_info(stream.get(), G_FILE_ATTRIBUTE_STANDARD_SIZE,
                                                nullptr, nullptr)
               : nullptr);
    if (!stream || !info) {
        refuse(request, G_IO_ERROR_NOT_FOUND, "The file could not be read.");
        return;
    }
    // The size announced here is the one queried from the open stream, not from the path again.
    gtk::Object<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(
        G_INPUT_STREAM(stream.get()), static_cast<gint64>(g_file_info_get_size(info.get()))));
    const std::string type = media_type(*file);
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
    // The page's origin differs from this scheme's: without the allowance its scripts could not
    // read the answer, only show it as an image. Headers given here replace the media type.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", scheme.page_origin.c_str());
    // The response takes ownership of the headers, so they are not freed here.
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

// The cast only fits the `gpointer` parameter; `on_request` reads the record as const again. With
// no destroy function given, the caller keeps ownership.
void install(WebKitWebContext* context, const FileScheme& scheme) {
    webkit_web_context_register_uri_scheme(context, scheme.scheme.c_str(), on_request,
                                           const_cast<FileScheme*>(&scheme), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Lets pages that count as secure load from this scheme without it being treated as mixed
    // content.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.scheme.c_str());
    // Makes the engine accept cross-origin requests to this scheme, which the allow-origin header
    // in `on_request` then answers.
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.scheme.c_str());
}

}  // namespace platform::webkit_file_scheme
