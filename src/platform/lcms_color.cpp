/*
 * Opens ICC profiles, links them into transforms and turns pixels into other colours through
 * LittleCMS. Each long-lived object keeps its LittleCMS handle in a State next to the Context it
 * was made in, and the handle is released before that Context. ColorTransform links two opened
 * ColorProfiles and rewrites BGRA pixels in place. ImageColorConverter links an image's embedded
 * profile to a built-in sRGB one, or falls back to plain arithmetic when that cannot be done. The
 * last functions produce the bytes of an sRGB profile and find the installed one.
 */
#include "platform/lcms_color.hpp"

#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "platform/system_resource_folder.hpp"

namespace platform {
namespace {

// Codes of the Windows colour system for the same faults, so texts read alike on every platform.
constexpr std::uint32_t invalid_profile_code = 0x800707DB;
constexpr std::uint32_t invalid_transform_code = 0x800707E4;
constexpr std::uint32_t file_not_found_code = 0x80070002;

std::string coded(std::string message, std::uint32_t code) {
    // "0x", eight digits and the terminator take 11 of the 16 bytes.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return message + " (" + text + ")";
}

// One LittleCMS context with the last message its error handler reported.
class Context {
  public:
    // LittleCMS keeps the address of the string as the context's user data. The string lives on
    // the heap so that this address stays valid when the Context itself is moved.
    Context() : message_(std::make_unique<std::string>()) {
        handle_ = cmsCreateContext(nullptr, message_.get());
        if (handle_ != nullptr)
            cmsSetLogErrorHandlerTHR(handle_, &Context::remember);
    }
    // The source is left without a handle, so just one destructor deletes the LittleCMS context.
    Context(Context&& other) noexcept
        : message_(std::move(other.message_)), handle_(std::exchange(other.handle_, nullptr)) {}
    Context& operator=(Context&&) = delete;
    ~Context() {
        if (handle_ != nullptr)
            cmsDeleteContext(handle_);
    }

    cmsContext get() const { return handle_; }
    // The fallback is used when the handler has reported nothing in this context; otherwise the
    // latest message wins, whichever call caused it.
    std::string failure(std::string_view fallback, std::uint32_t code) const {
        return coded(message_->empty() ? std::string(fallback) : *message_, code);
    }

  private:
    // The text is copied, because LittleCMS lends it for the duration of the call.
    static void remember(cmsContext context, cmsUInt32Number, const char* text) {
        *static_cast<std::string*>(cmsGetContextUserData(context)) = text;
    }

    std::unique_ptr<std::string> message_;
    cmsContext handle_ = nullptr;
};

Result<Context> new_context() {
    Context context;
    if (context.get() == nullptr) {
        return fail(coded("The colour system could not start", invalid_transform_code));
    }
    return context;
}

// The pixel format must agree with how the decoder packs a row, since LittleCMS steps through the
// samples by it. The reversed CMYK format reads 255 as no ink, where the plain one reads it as
// full ink.
cmsUInt32Number lcms_format(SampleLayout layout) {
    switch (layout) {
        case SampleLayout::gray:
            return TYPE_GRAY_8;
        case SampleLayout::gray_alpha:
            return TYPE_GRAYA_8;
        case SampleLayout::rgb:
            return TYPE_RGB_8;
        case SampleLayout::rgba:
            return TYPE_RGBA_8;
        case SampleLayout::cmyk:
            return TYPE_CMYK_8;
        case SampleLayout::cmyk_inverted:
            return TYPE_CMYK_8_REV;
    }
    // Reached only by a value outside the enumeration.
    return TYPE_RGB_8;
}

// Alpha and inversion do not change the colour space, so six layouts map to three signatures that
// can be compared with the one in a profile.
cmsColorSpaceSignature layout_space(SampleLayout layout) {
    switch (layout) {
        case SampleLayout::gray:
        case SampleLayout::gray_alpha:
            return cmsSigGrayData;
        case SampleLayout::rgb:
        case SampleLayout::rgba:
            return cmsSigRgbData;
        case SampleLayout::cmyk:
        case SampleLayout::cmyk_inverted:
            return cmsSigCmykData;
    }
    return cmsSigRgbData;
}

bool has_alpha(SampleLayout layout) {
    return layout == SampleLayout::gray_alpha || layout == SampleLayout::rgba;
}

// Multiplies two values on the 0 to 255 scale, rounding to nearest: 200 and 200 give 40127 / 255 =
// 157. The largest input, 255 and 255, gives 255, so the result fits a byte.
std::uint8_t scaled_product(unsigned a, unsigned b) {
    return static_cast<std::uint8_t>((a * b + 127) / 255);
}

// The conversion used when an image carries no usable profile: its samples are taken as sRGB, and
// CMYK is turned into RGB by the usual complement rule.
void convert_without_profile(SampleLayout layout, const std::uint8_t* in, std::uint8_t* out,
                             std::size_t width) {
    for (std::size_t i = 0; i < width; ++i, out += 4) {
        switch (layout) {
            case SampleLayout::gray:
                out[0] = out[1] = out[2] = in[i];
                out[3] = 255;
                break;
            case SampleLayout::gray_alpha:
                out[0] = out[1] = out[2] = in[2 * i];
                out[3] = in[2 * i + 1];
                break;
            case SampleLayout::rgb:
                out[0] = in[3 * i + 2], out[1] = in[3 * i + 1], out[2] = in[3 * i];
                out[3] = 255;
                break;
            case SampleLayout::rgba:
                out[0] = in[4 * i + 2], out[1] = in[4 * i + 1], out[2] = in[4 * i];
                out[3] = in[4 * i + 3];
                break;
            case SampleLayout::cmyk:
            case SampleLayout::cmyk_inverted: {
                const std::uint8_t* p = in + 4 * i;
                const bool inverted = layout == SampleLayout::cmyk_inverted;
                // The share of light an ink lets through. A plain sample of 55 and an inverted one
                // of 200 both give 200; with black at the same strength the channel becomes 157.
                auto ink_free = [&](std::uint8_t v) { return inverted ? v : 255u - v; };
                const unsigned k = ink_free(p[3]);
                // Yellow governs blue, magenta green and cyan red, so the inks are read backwards
                // to write B, G, R.
                out[0] = scaled_product(ink_free(p[2]), k);
                out[1] = scaled_product(ink_free(p[1]), k);
                out[2] = scaled_product(ink_free(p[0]), k);
                out[3] = 255;
                break;
            }
        }
    }
}

// Stamps a fixed creation date so every build ships the same profile bytes.
void fix_creation_date(std::vector<std::uint8_t>& bytes) {
    constexpr std::uint16_t date[6] = {2024, 1, 1, 0, 0, 0};
    // The ICC header holds the date at bytes 24 to 35 as six big-endian 16-bit numbers; 2024 is
    // stored as 07 E8. The caller must pass at least 36 bytes, or at() throws.
    for (std::size_t i = 0; i < 6; ++i) {
        bytes.at(24 + 2 * i) = static_cast<std::uint8_t>(date[i] >> 8);
        bytes.at(25 + 2 * i) = static_cast<std::uint8_t>(date[i] & 0xFF);
    }
}

}  // namespace

// ---- profiles -----------------------------------------------------------------------------------

struct ColorProfile::State {
    // The destructor body runs before members are destroyed, so the profile is closed while its
    // context still exists.
    Context context;
    cmsHPROFILE profile = nullptr;

    explicit State(Context c) : context(std::move(c)) {}
    ~State() {
        if (profile != nullptr)
            cmsCloseProfile(profile);
    }
};

ColorProfile::ColorProfile(std::unique_ptr<State> state) : state_(std::move(state)) {}
ColorProfile::ColorProfile(ColorProfile&&) noexcept = default;
ColorProfile& ColorProfile::operator=(ColorProfile&&) noexcept = default;
ColorProfile::~ColorProfile() = default;

Result<ColorProfile> ColorProfile::open(const std::filesystem::path& path) {
    std::error_code error;
    // The error_code overload does not throw: a missing path, a folder and an unreadable parent
    // all end here with the not-found code.
    if (!std::filesystem::is_regular_file(path, error)) {
        return fail(coded("The profile file was not found", file_not_found_code));
    }
    auto state = std::make_unique<State>(TRY(new_context()));
    state->profile = cmsOpenProfileFromFileTHR(state->context.get(), path.c_str(), "r");
    if (state->profile == nullptr) {
        return fail(state->context.failure("Not an ICC profile", invalid_profile_code));
    }
    return ColorProfile(std::move(state));
}

// Needs an object that has not been moved from, as moving leaves state_ null.
ColorProfileHeader ColorProfile::header() const {
    const cmsHPROFILE p = state_->profile;
    return ColorProfileHeader{static_cast<std::uint32_t>(cmsGetDeviceClass(p)),
                              static_cast<std::uint32_t>(cmsGetColorSpace(p)),
                              static_cast<std::uint32_t>(cmsGetPCS(p)),
                              static_cast<std::uint32_t>(cmsGetEncodedICCversion(p)),
                              static_cast<std::uint32_t>(cmsGetHeaderRenderingIntent(p))};
}

// ---- transforms ---------------------------------------------------------------------------------

struct ColorTransform::State {
    // As with profiles, the transform is deleted before the context it was created in.
    Context context;
    cmsHTRANSFORM transform = nullptr;

    explicit State(Context c) : context(std::move(c)) {}
    ~State() {
        if (transform != nullptr)
            cmsDeleteTransform(transform);
    }
};

ColorTransform::ColorTransform(std::unique_ptr<State> state) : state_(std::move(state)) {}
ColorTransform::ColorTransform(ColorTransform&&) noexcept = default;
ColorTransform& ColorTransform::operator=(ColorTransform&&) noexcept = default;
ColorTransform::~ColorTransform() = default;

Result<ColorTransform> ColorTransform::create(const ColorProfile& source,
                                              const ColorProfile& destination, int intent,
                                              bool black_point_compensation) {
    // LittleCMS has further intents of its own numbered above 3; this range keeps to the four ICC
    // ones.
    if (intent < 0 || intent > 3) {
        return fail(coded("Unsupported rendering intent", invalid_transform_code));
    }
    auto state = std::make_unique<State>(TRY(new_context()));
    const cmsUInt32Number flags =
        cmsFLAGS_HIGHRESPRECALC | (black_point_compensation ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0);
    // The finished transform does not refer to the profiles, so both may be destroyed while it is
    // in use. No alpha-copy flag is set: the fourth byte is skipped, which in place means it
    // stays.
    state->transform = cmsCreateTransformTHR(state->context.get(), source.state_->profile,
                                             TYPE_BGRA_8, destination.state_->profile, TYPE_BGRA_8,
                                             static_cast<cmsUInt32Number>(intent), flags);
    if (state->transform == nullptr) {
        return fail(
            state->context.failure("The profiles cannot be linked", invalid_transform_code));
    }
    return ColorTransform(std::move(state));
}

namespace {

// Pixels are looked at this many at a time, so the runs of a chunk stay in the cache.
constexpr std::size_t run_chunk_pixels = 16384;

// memcpy avoids any alignment demand on the pixel bytes. The value is only compared and copied
// back, so the machine's byte order does not matter.
std::uint32_t pixel_at(const std::uint8_t* pixels, std::size_t index) {
    std::uint32_t value;
    std::memcpy(&value, pixels + 4 * index, 4);
    return value;
}

}  // namespace

void ColorTransform::translate_bgra(std::span<std::uint8_t> pixels) const {
    // Document pages are mostly runs of one colour: each run is converted once and its result
    // repeated, which gives the same bytes as converting every pixel. Input and output share one
    // layout, so LittleCMS may work in place.
    const std::size_t count = pixels.size() / 4;
    // Local to the call, so concurrent calls share no buffers, and kept across chunks to reuse
    // their memory.
    std::vector<std::uint32_t> firsts;
    std::vector<std::uint32_t> lengths;
    std::vector<std::uint32_t> converted;
    // Runs end at chunk borders: 20000 equal pixels become one run of 16384 and one of 3616. Bytes
    // after the last whole pixel are not touched.
    for (std::size_t start = 0; start < count; start += run_chunk_pixels) {
        std::uint8_t* chunk = pixels.data() + 4 * start;
        const std::size_t size = std::min(run_chunk_pixels, count - start);
        firsts.clear();
        lengths.clear();
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint32_t pixel = pixel_at(chunk, i);
            // All four bytes are compared, so a change of alpha alone starts a new run. The test
            // of i keeps back() off an empty vector.
            if (i != 0 && pixel == firsts.back()) {
                ++lengths.back();
            } else {
                firsts.push_back(pixel);
                lengths.push_back(1);
            }
        }
        // With runs shorter than two pixels on average, collecting them saves too little, so the
        // chunk is converted directly. A full chunk takes this path from 8193 runs; at 8192 it
        // still goes by runs.
        if (firsts.size() * 2 > size) {
            cmsDoTransform(state_->transform, chunk, chunk, static_cast<cmsUInt32Number>(size));
            continue;
        }
        // Copying the run colours also brings their alpha along. The transform leaves that byte
        // alone, so a buffer not filled from the pixels would put wrong alpha into the page.
        converted.assign(firsts.begin(), firsts.end());
        cmsDoTransform(state_->transform, converted.data(), converted.data(),
                       static_cast<cmsUInt32Number>(converted.size()));
        // Paper usually keeps its colour: a run that does is left as it is, not written again.
        std::uint8_t* out = chunk;
        for (std::size_t run = 0; run < firsts.size(); ++run) {
            if (converted[run] != firsts[run]) {
                for (std::size_t i = 0; i < lengths[run]; ++i)
                    std::memcpy(out + 4 * i, &converted[run], 4);
            }
            // Skipped runs must advance the position too, or later runs would land on the wrong
            // pixels.
            out += 4 * std::size_t{lengths[run]};
        }
    }
}

// ---- embedded image profiles -------------------------------------------------------------------

struct ImageColorConverter::State {
    SampleLayout layout = SampleLayout::rgb;
    // Filled only together with transform. Without a transform, convert_row needs nothing but the
    // layout.
    std::optional<Context> context;
    cmsHTRANSFORM transform = nullptr;

    ~State() {
        if (transform != nullptr)
            cmsDeleteTransform(transform);
    }
};

ImageColorConverter::ImageColorConverter(std::unique_ptr<State> state) : state_(std::move(state)) {}
ImageColorConverter::ImageColorConverter(ImageColorConverter&&) noexcept = default;
ImageColorConverter& ImageColorConverter::operator=(ImageColorConverter&&) noexcept = default;
ImageColorConverter::~ImageColorConverter() = default;

// Only a context that cannot be created makes this fail. Every problem with the profile itself
// yields a converter without a transform, so the image is still decoded.
Result<ImageColorConverter> ImageColorConverter::create(
    SampleLayout layout, std::span<const std::uint8_t> embedded_profile) {
    auto state = std::make_unique<State>();
    state->layout = layout;
    if (embedded_profile.empty())
        return ImageColorConverter(std::move(state));

    // A damaged or mismatched embedded profile is ignored, as image viewers do.
    Context context = TRY(new_context());
    cmsHPROFILE input =
        cmsOpenProfileFromMemTHR(context.get(), embedded_profile.data(),
                                 static_cast<cmsUInt32Number>(embedded_profile.size()));
    if (input == nullptr)
        return ImageColorConverter(std::move(state));
    cmsHPROFILE srgb = cmsCreate_sRGBProfileTHR(context.get());
    // The profile must describe the same kind of samples as the row. A CMYK profile in an RGB
    // image would need four samples a pixel where the row has three, so it is passed over.
    if (srgb != nullptr && cmsGetColorSpace(input) == layout_space(layout)) {
        state->transform =
            cmsCreateTransformTHR(context.get(), input, lcms_format(layout), srgb, TYPE_BGRA_8,
                                  INTENT_PERCEPTUAL, has_alpha(layout) ? cmsFLAGS_COPY_ALPHA : 0);
    }
    // Both profiles are closed whether or not linking worked. This has to happen before the
    // context goes, which on the fallback path is at the return.
    if (srgb != nullptr)
        cmsCloseProfile(srgb);
    cmsCloseProfile(input);
    // Moving the Context keeps its handle, so the transform's link to it stays valid. It must
    // outlive this function only when there is a transform to serve.
    if (state->transform != nullptr)
        state->context.emplace(std::move(context));
    return ImageColorConverter(std::move(state));
}

void ImageColorConverter::convert_row(const std::uint8_t* samples, std::uint8_t* bgra,
                                      std::size_t width) const {
    if (state_->transform == nullptr) {
        convert_without_profile(state_->layout, samples, bgra, width);
        return;
    }
    // LittleCMS writes no alpha it was not given.
    if (!has_alpha(state_->layout)) {
        // Sets every fourth byte, so a width of 3 writes bytes 3, 7 and 11; the transform then
        // fills in the colours around them.
        for (std::size_t i = 0; i < width; ++i)
            bgra[4 * i + 3] = 255;
    }
    cmsDoTransform(state_->transform, samples, bgra, static_cast<cmsUInt32Number>(width));
}

// ---- the standard sRGB profile -----------------------------------------------------------------

Result<std::vector<std::uint8_t>> standard_srgb_profile_bytes() {
    Context context = TRY(new_context());
    cmsHPROFILE srgb = cmsCreate_sRGBProfileTHR(context.get());
    if (srgb == nullptr)
        return fail(context.failure("No sRGB profile", invalid_profile_code));
    cmsUInt32Number size = 0;
    std::vector<std::uint8_t> bytes;
    // The first call, without a buffer, only reports the size needed. An ICC header alone takes
    // 128 bytes, so this minimum also guarantees that the date bytes exist.
    bool saved = cmsSaveProfileToMem(srgb, nullptr, &size) != 0 && size >= 128;
    if (saved) {
        bytes.resize(size);
        saved = cmsSaveProfileToMem(srgb, bytes.data(), &size) != 0;
    }
    cmsCloseProfile(srgb);
    if (!saved)
        return fail(context.failure("The sRGB profile could not be saved", invalid_profile_code));
    // Runs last, on the saved bytes, because the profile LittleCMS builds carries the time of its
    // creation.
    fix_creation_date(bytes);
    return bytes;
}

Result<std::filesystem::path> standard_srgb_profile_path() {
    Result<std::filesystem::path> folder = resource_folder();
    std::error_code error;
    // The folder is tested before it is dereferenced. A failed folder lookup and a missing file
    // give the caller the same message.
    if (folder && std::filesystem::is_regular_file(*folder / "sRGB.icc", error))
        return *folder / "sRGB.icc";
    return fail(coded("The standard sRGB profile is not installed", file_not_found_code));
}

}  // namespace platform
