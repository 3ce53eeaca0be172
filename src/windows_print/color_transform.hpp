#pragma once
// The application's ICC conversion of rasters: sRGB to the chosen output profile.
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "native/records/helper_request.hpp"
#include "platform/lcms_color.hpp"
#include "platform/result.hpp"
#include "platform/worker_pool.hpp"
#include "windows_print/image_stream.hpp"
#include "windows_print/raster.hpp"

namespace windows_print {

// An open sRGB → output transform with both its profiles. Released in this order: the transform,
// the source profile, the destination profile.
class Transform {
  public:
    Transform(platform::ColorProfile source, platform::ColorProfile destination,
              platform::ColorTransform transform);

    // Converts in place, in bands of rows over `workers`; alpha is unchanged.
    void translate(const RasterView& raster, platform::WorkerPool& workers) const;

  private:
    platform::ColorProfile destination_;
    platform::ColorProfile source_;
    platform::ColorTransform transform_;
};

// `intent` is the position of the rendering intent: 0 perceptual, 1 relative colorimetric,
// 2 saturation, 3 absolute colorimetric.
Result<Transform> transform(const std::filesystem::path& output_profile, int intent);

Result<platform::ColorProfile> open_profile(const std::filesystem::path& path);

Result<std::filesystem::path> srgb_profile();

// Applies the conversion the request asks for; nothing in printer mode.
Status convert(Raster& raster, const native::HelperRequest& request);

// `convert` for every page of one job: the same checks and texts, with the transform made on
// the first page that needs it and kept for the pages after it, converting on the job's workers.
class PageConversion {
  public:
    PageConversion(const native::HelperRequest& request, platform::WorkerPool& workers)
        : request_(request), workers_(workers) {}
    Status apply(Raster& raster);
    Status apply(const RasterView& raster);

  private:
    const native::HelperRequest& request_;
    platform::WorkerPool& workers_;
    std::optional<Transform> transform_;
};

// A picture's bands converted on a thread of their own while the rest is still decoded, each as
// `conversion` would convert it, in order; after a failure the bands left are not converted.
class BandConversion final : public FinishedRows {
  public:
    explicit BandConversion(PageConversion& conversion);
    BandConversion(const BandConversion&) = delete;
    BandConversion& operator=(const BandConversion&) = delete;
    ~BandConversion() override;

    void band(const RasterView& rows) override;
    void drain() override;
    // Once drained: the first band's failure, if any.
    Status status();

  private:
    void serve();
    void convert(const RasterView& rows);

    PageConversion& conversion_;
    std::optional<std::string> failure_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<RasterView> waiting_;
    bool stopping_ = false;
    std::thread converter_;
};

}  // namespace windows_print
