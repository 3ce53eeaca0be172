/*
 * Answers questions about one queue through libcups' destination calls, each of which needs the
 * destination, the connection and the destination information together. connect obtains these
 * three in that order and hands them to the object, which keeps them for its lifetime. The other
 * methods look up defaults and supported values on them and convert the results to option texts,
 * sizes and resolutions. The driver version is a hash over several of those facts, worked out anew
 * for each DriverSettings.
 */
#include "platform/cups_queue_driver.hpp"

#include <cmath>
#include <string_view>

#include "platform/cups_error.hpp"

namespace platform::cups {
namespace {

constexpr int connect_timeout_ms = 30000;

// cupsCopyDest adds the copy to an array, here an empty one, and returns the new count, so 1 means
// success. The caller keeps its own destination, and the driver does not depend on how long that
// lives.
DestPtr copy_dest(const cups_dest_t& dest) {
    cups_dest_t* copy = nullptr;
    const int count = cupsCopyDest(const_cast<cups_dest_t*>(&dest), 0, &copy);
    return DestPtr(count == 1 ? copy : nullptr);
}

// An attribute's first value as option text: enums and integers in decimal.
std::optional<std::string> option_value(ipp_attribute_t* attribute) {
    if (attribute == nullptr || ippGetCount(attribute) < 1)
        return std::nullopt;
    // Only the first value counts, so an enum list of 4 and 5 gives "4". Types without a simple
    // text form here, such as resolutions and collections, give nothing.
    switch (ippGetValueTag(attribute)) {
        case IPP_TAG_INTEGER:
        case IPP_TAG_ENUM:
            return std::to_string(ippGetInteger(attribute, 0));
        case IPP_TAG_KEYWORD:
        case IPP_TAG_NAME:
        case IPP_TAG_TEXT:
        case IPP_TAG_NAMELANG:
        case IPP_TAG_TEXTLANG: {
            const char* text = ippGetString(attribute, 0, nullptr);
            if (text == nullptr)
                return std::nullopt;
            return std::string(text);
        }
        default:
            return std::nullopt;
    }
}

// libcups measures in hundredths of a millimetre, and the numbers are passed on in that unit: A4
// is 21000 by 29700.
MediaGeometry geometry_of(const cups_size_t& size) {
    return {.width = size.width,
            .length = size.length,
            .left = size.left,
            .right = size.right,
            .top = size.top,
            .bottom = size.bottom};
}

// FNV-1a, folded to the 16 bits of a driver version.
std::uint16_t version_hash(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    // The unsigned char matters: a signed one would extend bytes from 0x80 up to negative numbers
    // and change the hash between platforms. The multiplication is meant to wrap at 32 bits.
    for (unsigned char c : text)
        hash = (hash ^ c) * 16777619u;
    // XORs the upper half into the lower: 0x12345678 becomes 0x1234 ^ 0x5678 = 0x444c.
    return static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xffff));
}

}  // namespace

// Each step uses the result of the one before it. A failure returns libcups' error text at once,
// and the owners made so far release what they hold.
Result<QueueDriver> QueueDriver::connect(const cups_dest_t& dest) {
    DestPtr copy = copy_dest(dest);
    if (!copy)
        return fail(cups_error_text());
    HttpPtr http(cupsConnectDest(copy.get(), CUPS_DEST_FLAGS_NONE, connect_timeout_ms, nullptr,
                                 nullptr, 0, nullptr, nullptr));
    if (!http)
        return fail(cups_error_text());
    DestInfoPtr info(cupsCopyDestInfo(http.get(), copy.get()));
    if (!info)
        return fail(cups_error_text());
    return QueueDriver(std::move(copy), std::move(http), std::move(info));
}

// The attribute still belongs to libcups: callers copy what they need from it and must not free
// it. Null means that the queue states no default for the option.
ipp_attribute_t* QueueDriver::find_default(const char* option) const {
    return cupsFindDestDefault(http_.get(), dest_.get(), info_.get(), option);
}

ipp_attribute_t* QueueDriver::find_supported(const char* option) const {
    return cupsFindDestSupported(http_.get(), dest_.get(), info_.get(), option);
}

std::vector<MediaChoice> QueueDriver::media() const {
    std::vector<MediaChoice> choices;
    const int count =
        cupsGetDestMediaCount(http_.get(), dest_.get(), info_.get(), CUPS_MEDIA_FLAGS_DEFAULT);
    for (int i = 0; i < count; ++i) {
        cups_size_t size{};
        // An index that libcups does not answer is skipped, so the list can be shorter than count.
        if (cupsGetDestMediaByIndex(http_.get(), dest_.get(), info_.get(), i,
                                    CUPS_MEDIA_FLAGS_DEFAULT, &size)) {
            choices.push_back({size.media, size.width, size.length});
        }
    }
    return choices;
}

// cupsGetDestMediaDefault skips the printer's own default when the destination carries no "media"
// option (a server where no queue has a media default set): ask for the default by name first.
std::optional<std::string> QueueDriver::default_media() const {
    cups_size_t size{};
    if (auto name = option_value(find_default("media"))) {
        if (cupsGetDestMediaByName(http_.get(), dest_.get(), info_.get(), name->c_str(),
                                   CUPS_MEDIA_FLAGS_DEFAULT, &size)) {
            return std::string(size.media);
        }
    }
    // Also reached when the named default is not a size that libcups finds for this queue.
    if (cupsGetDestMediaDefault(http_.get(), dest_.get(), info_.get(), CUPS_MEDIA_FLAGS_DEFAULT,
                                &size)) {
        return std::string(size.media);
    }
    return std::nullopt;
}

// A paper size is the one thing that must be there; without it there are no default options at
// all. Other options are left out or filled in when the queue has no default for them.
Result<CupsOptions> QueueDriver::default_options() const {
    const auto media = default_media();
    if (!media)
        return fail("The printer reports no paper size.");
    CupsOptions options{{"media", *media}};
    if (find_supported("print-color-mode") != nullptr) {
        auto mode = option_value(find_default("print-color-mode"));
        // Without a default the first supported mode is taken: a queue listing "monochrome" and
        // then "color" gets "monochrome".
        if (!mode)
            mode = option_value(find_supported("print-color-mode"));
        if (mode)
            options["print-color-mode"] = *mode;
    }
    if (auto quality = option_value(find_default("print-quality"))) {
        options["print-quality"] = *quality;
    }
    if (auto sides = option_value(find_default("sides")); sides && !sides->empty()) {
        options["sides"] = *sides;
    }
    auto orientation = option_value(find_default("orientation-requested"));
    // Unlike quality and sides, orientation and copies are present in every successful result,
    // because each has a fallback.
    options["orientation-requested"] = orientation.value_or("3");
    auto copies = option_value(find_default("copies"));
    options["copies"] = copies.value_or("1");
    return options;
}

DriverSettings QueueDriver::settings(CupsOptions options) const {
    return DriverSettings{.driver_version = driver_version(),
                          .color_choice = find_supported("print-color-mode") != nullptr,
                          .options = std::move(options)};
}

// Changes when what the settings rest on changes: the model, its media, colour modes, resolution.
std::uint16_t QueueDriver::driver_version() const {
    // The line breaks keep neighbouring facts apart, so that text moving from one to the next
    // changes the hash. Media count in the order libcups lists them. Editing this first text or
    // the order of the facts gives queues new versions although nothing about them changed.
    std::string facts = "cups-devmode-1";
    facts += '\n';
    if (const char* model =
            cupsGetOption("printer-make-and-model", dest_->num_options, dest_->options)) {
        facts += model;
    }
    for (const auto& choice : media())
        facts += '\n' + choice.name;
    char text[1024];
    if (auto* modes = find_supported("print-color-mode")) {
        // A list longer than the buffer is cut off, and what does not fit has no influence on the
        // version.
        ippAttributeString(modes, text, sizeof text);
        facts += '\n';
        facts += text;
    }
    if (auto* resolution = find_default("printer-resolution")) {
        ippAttributeString(resolution, text, sizeof text);
        facts += '\n';
        facts += text;
    }
    return version_hash(facts);
}

std::optional<MediaGeometry> QueueDriver::media_geometry(const std::string& name) const {
    cups_size_t size{};
    if (!cupsGetDestMediaByName(http_.get(), dest_.get(), info_.get(), name.c_str(),
                                CUPS_MEDIA_FLAGS_DEFAULT, &size)) {
        return std::nullopt;
    }
    return geometry_of(size);
}

std::pair<int, int> QueueDriver::resolution() const {
    ipp_attribute_t* attribute = find_default("printer-resolution");
    if (attribute == nullptr || ippGetValueTag(attribute) != IPP_TAG_RESOLUTION)
        return {0, 0};
    int y = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    const int x = ippGetResolution(attribute, 0, &y, &units);
    // Converted with rounding, since truncation would lose a dot: 118 per centimetre is 299.72 per
    // inch and has to become 300.
    if (units == IPP_RES_PER_CM) {
        return {static_cast<int>(std::lround(x * 2.54)), static_cast<int>(std::lround(y * 2.54))};
    }
    return {x, y};
}

}  // namespace platform::cups
