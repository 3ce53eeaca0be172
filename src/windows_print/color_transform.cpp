/*
 * Converts BGRA pixels in place from sRGB to an output ICC profile, split into bands of rows over
 * a worker pool. PageConversion first refuses settings it cannot honour, then builds the transform
 * for the first raster that needs it and keeps it for later ones. BandConversion puts a queue and
 * one thread in front of that, so rows can be handed on while earlier ones are converted. Queued
 * entries are views, so their pixels must stay in place until status or the destructor has drained
 * the queue.
 */
#include "windows_print/color_transform.hpp"

#include <algorithm>
#include <system_error>

namespace windows_print {
namespace {

// Below this many pixels per band a thread costs more than it saves.
constexpr std::size_t pixels_per_band = std::size_t{1} << 18;

// 1000 × 1000 pixels give 1,000,000 / 262,144 = 3 bands, or 2 if the pool is only 2 wide. clamp
// needs an upper bound of at least 1, which is why translate returns on an empty raster before it
// calls this.
std::size_t band_count(std::size_t pixels, std::uint32_t rows, std::size_t threads) {
    return std::clamp<std::size_t>(pixels / pixels_per_band, 1,
                                   std::min<std::size_t>(threads, rows));
}

}  // namespace

Transform::Transform(platform::ColorProfile source, platform::ColorProfile destination,
                     platform::ColorTransform transform)
    : destination_(std::move(destination)),
      source_(std::move(source)),
      transform_(std::move(transform)) {}

void Transform::translate(const RasterView& raster, platform::WorkerPool& workers) const {
    const std::size_t row_bytes = std::size_t{raster.width} * 4;
    const std::size_t pixels = std::size_t{raster.width} * raster.height;
    if (pixels == 0)
        return;
    const std::size_t bands = band_count(pixels, raster.height, workers.width());
    workers.run(bands, [&](std::size_t index) {
        // Each band starts at the row where the one before ends, so no row is missed or converted
        // twice: 10 rows in 3 bands split into 0–3, 3–6 and 6–10, end excluded.
        const std::size_t first = raster.height * index / bands;
        const std::size_t last = raster.height * (index + 1) / bands;
        transform_.translate_bgra(
            std::span(raster.pixels.data() + first * row_bytes, (last - first) * row_bytes));
    });
}

Result<platform::ColorProfile> open_profile(const std::filesystem::path& path) {
    auto profile = platform::ColorProfile::open(path);
    if (!profile)
        return fail("Windows Color Management could not open this ICC profile.");
    return std::move(profile).take();
}

Result<std::filesystem::path> srgb_profile() {
    auto path = platform::standard_srgb_profile_path();
    if (!path || path->empty())
        return fail("Windows sRGB color profile is unavailable.");
    return std::move(path).take();
}

Result<Transform> transform(const std::filesystem::path& output_profile, int intent) {
    const std::filesystem::path srgb = TRY(srgb_profile());
    platform::ColorProfile source = TRY(open_profile(srgb));
    platform::ColorProfile destination = TRY(open_profile(output_profile));
    auto linked = platform::ColorTransform::create(source, destination, intent, false);
    if (!linked) {
        return fail("Windows ICM cannot use this ICC profile as an RGB output destination.");
    }
    return Transform(std::move(source), std::move(destination), std::move(linked).take());
}

// The one-off form: pool and transform last for this call only. Several rasters with the same
// request are cheaper through one PageConversion, which keeps its transform.
Status convert(Raster& raster, const native::HelperRequest& request) {
    platform::WorkerPool workers;
    return PageConversion(request, workers).apply(raster);
}

Status PageConversion::apply(Raster& raster) {
    return apply(view_of(raster));
}

Status PageConversion::apply(const RasterView& raster) {
    const color::NativeColorManagement& colour = request_.color_management;
    // Tested first, so in printer mode the pixels stay untouched and the other colour settings are
    // not checked.
    if (colour.mode == color::ColorMode::Printer)
        return {};
    if (colour.black_point_compensation) {
        return fail(
            "Windows ICM does not expose explicit black point compensation. Disable that option "
            "for this Windows preset.");
    }
    if (!colour.driver_color_management_disabled) {
        return fail(
            "Confirm driver color correction is disabled before application ICC conversion.");
    }
    if (!colour.profile_path)
        return fail("Select an ICC output profile.");
    // If building fails, TRY leaves before the emplace, transform_ stays empty and the next raster
    // tries again. Once built, it is reused without another look at the profile path or intent.
    if (!transform_) {
        transform_.emplace(
            TRY(transform(*colour.profile_path, static_cast<int>(colour.rendering_intent))));
    }
    transform_->translate(raster, workers_);
    return {};
}

BandConversion::BandConversion(PageConversion& conversion) : conversion_(conversion) {
    try {
        converter_ = std::thread([this] { serve(); });
    } catch (const std::system_error&) {
        // No thread to be had: each band is converted as it is handed on.
    }
}

// Joining here is required even if status was never called, since destroying a joinable
// std::thread ends the program.
BandConversion::~BandConversion() {
    drain();
}

// The first failure is kept, and bands after it are left unconverted. failure_ needs no lock: only
// one thread converts, and status reads it after that thread has been joined.
void BandConversion::convert(const RasterView& rows) {
    if (failure_)
        return;
    if (auto converted = conversion_.apply(rows); !converted)
        failure_.emplace(std::move(converted).error());
}

void BandConversion::band(const RasterView& rows) {
    if (!converter_.joinable()) {
        convert(rows);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        waiting_.push_back(rows);
    }
    changed_.notify_all();
}

void BandConversion::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Stopping alone does not end the loop; bands still queued are converted first, in the
        // order they came.
        changed_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
        if (waiting_.empty())
            return;  // stopping, and nothing is left
        const RasterView rows = waiting_.front();
        waiting_.pop_front();
        // Released during the conversion so that band can queue more rows meanwhile; the view was
        // copied out of the queue beforehand.
        lock.unlock();
        convert(rows);
        lock.lock();
    }
}

// Can be called again: after the join the thread is no longer joinable, so the destructor's call
// following status returns at once.
void BandConversion::drain() {
    if (!converter_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Wakes a converter that is waiting on an empty queue, which would otherwise never see
    // stopping_ and would block the join.
    changed_.notify_all();
    converter_.join();
}

Status BandConversion::status() {
    drain();
    if (failure_)
        return fail(std::move(*failure_));
    return {};
}

}  // namespace windows_print
