#pragma once
// The events API's records as the service writes them: a page of a list, an event, a print (the
// service's name for a sheet of an event), and where live-event data comes from.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"
#include "live_events/records/sheet.hpp"
#include "platform/result.hpp"

namespace events_api {

enum class Source { Corvanta, Emulator };

struct ApiEvent {
    std::string uuid;
    std::string name;
    std::optional<std::string> start_date;
};

struct ApiSheet {
    std::uint64_t id = 0;
    std::string name;
    std::uint32_t amount = 0;
    std::string created_at;
    std::optional<std::string> file_url;
    std::optional<std::string> file_name;
    std::optional<std::string> content_type;
    bool is_printed = false;

    // The live-events sheet this print describes, or why it cannot be one.
    Result<live_events::Sheet> metadata() const;
};

inline constexpr std::uint32_t largest_total_pages = 1000;
inline constexpr std::size_t largest_page_data = 100;

template <class T>
struct Page {
    std::uint32_t page = 0;
    std::uint32_t total_pages = 0;
    std::vector<T> data;

    // Every page is checked against the page number asked for.
    Status check(std::uint32_t asked) const {
        if (page != asked || total_pages > largest_total_pages || data.size() > largest_page_data)
            return fail("Unexpected CORVANTA pagination. Watching stopped safely.");
        return {};
    }
};

// Whether the bytes start as a file of the name's extension says (".pdf" or ".png", lower case).
bool valid_file(std::string_view file_name, std::string_view bytes);

// A print id as a path takes it: an unsigned 64-bit decimal other than 0 ("+" allowed first).
Result<std::uint64_t> print_id(std::string_view text);

}  // namespace events_api

// The JSON string, or the tagged form: an object with one member named after the variant, null.
template <>
struct json::Codec<events_api::Source> {
    static std::string expected() { return "enum Source"; }
    static Result<events_api::Source> read(const Value& value, const ReadContext& context);
    static void write(Writer& writer, events_api::Source source);
};

template <>
struct json::Record<events_api::ApiEvent> {
    static constexpr std::string_view name = "ApiEvent";
    static auto fields() {
        using E = events_api::ApiEvent;
        return std::tuple{json::required("uuid", &E::uuid), json::required("name", &E::name),
                          json::optional("startDate", &E::start_date)};
    }
};

template <>
struct json::Record<events_api::ApiSheet> {
    static constexpr std::string_view name = "ApiSheet";
    static auto fields() {
        using S = events_api::ApiSheet;
        return std::tuple{json::required("id", &S::id),
                          json::required("name", &S::name),
                          json::required("amount", &S::amount),
                          json::required("createdAt", &S::created_at),
                          json::optional("fileUrl", &S::file_url),
                          json::optional("fileName", &S::file_name),
                          json::optional("contentType", &S::content_type),
                          json::defaulted("isPrinted", &S::is_printed, false)};
    }
};

template <class T>
struct json::Record<events_api::Page<T>> {
    static constexpr std::string_view name = "Page";
    static auto fields() {
        using P = events_api::Page<T>;
        return std::tuple{json::required("page", &P::page),
                          json::required("totalPages", &P::total_pages),
                          json::required("data", &P::data)};
    }
};
