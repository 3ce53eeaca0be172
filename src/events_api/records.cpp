#include "events_api/records.hpp"

#include "platform/decimal_number.hpp"

#include <array>
#include <utility>

namespace events_api {

namespace {

constexpr std::array<std::pair<Source, std::string_view>, 2> source_texts{{
    {Source::Corvanta, "corvanta"},
    {Source::Emulator, "emulator"},
}};

}  // namespace

Result<live_events::Sheet> ApiSheet::metadata() const {
    if (id == 0 || amount < 1 || amount > 99 || created_at.empty())
        return fail("Invalid CORVANTA sheet or copy count.");
    std::string kind;
    if (content_type == "application/pdf")
        kind = "pdf";
    else if (content_type == "image/png")
        kind = "png";
    else
        return fail("Only ready PDF and PNG sheets are supported.");
    live_events::Sheet sheet{std::to_string(id),
                             file_name.value_or("sheet-" + std::to_string(id) + "." + kind),
                             "",
                             0,
                             amount,
                             created_at,
                             true};
    TRY(live_events::validate(sheet));
    if (!sheet.file_name.ends_with("." + kind))
        return fail("CORVANTA sheet file type does not match its name.");
    return sheet;
}

bool valid_file(std::string_view file_name, std::string_view bytes) {
    if (file_name.size() < 4)
        return false;
    if (file_name.ends_with(".pdf"))
        return bytes.size() >= 5 && bytes.starts_with("%PDF-");
    if (file_name.ends_with(".png"))
        return bytes.size() >= 8 && bytes.starts_with("\x89PNG\r\n\x1A\n");
    return false;
}

Result<std::uint64_t> print_id(std::string_view text) {
    const auto value = platform::unsigned_decimal(text, platform::LeadingPlus::allowed);
    if (!value || *value == 0)
        return fail("Invalid sheet ID.");
    return *value;
}

}  // namespace events_api

Result<events_api::Source> json::Codec<events_api::Source>::read(const Value& value,
                                                                 const ReadContext& context) {
    std::string_view text;
    if (value.kind == Kind::String) {
        text = value.text;
    } else if (value.kind == Kind::Object && value.members.size() == 1 &&
               value.members.front().second.kind == Kind::Null) {
        text = value.members.front().first;
    } else {
        return invalid_type(context, value, expected());
    }
    for (const auto& [source, name] : events_api::source_texts) {
        if (name == text)
            return source;
    }
    std::array<std::string_view, 2> names{"corvanta", "emulator"};
    return context.at(value, "unknown variant `" + std::string(text) + "`, " +
                                 expected_variants(names.data(), names.size()));
}

void json::Codec<events_api::Source>::write(Writer& writer, events_api::Source source) {
    writer.string(source == events_api::Source::Corvanta ? "corvanta" : "emulator");
}
