#pragma once
// Turning an artwork file into a print-ready PDF of a chosen sheet size: the source's own
// measurements, and the new PDF fitted to a preset's paper, its symmetric printable area or a
// sheet width.
#include <memory>
#include <optional>
#include <string>

#include "artwork/sized_artwork.hpp"
#include "artwork/sizing_engine.hpp"
#include "main/commands/backend.hpp"
#include "native/records/document_info.hpp"
#include "platform/async_runtime.hpp"
#include "platform/result.hpp"

namespace artwork {

struct PrepareArguments {
    std::string file_path;
    std::optional<std::string> preset_id;  // a saved preset or a calibration draft
    std::string mode;                      // "paper", "printable" or "width"
    std::optional<double> width_mm;        // the sheet width of "width"
};

// The source at a scale of 100 %, warnings included. Takes no lock: it reads only the source.
platform::Task<Result<native::DocumentInfo>> artwork_source_info(
    std::shared_ptr<platform::AsyncRuntime> runtime, std::string file_path);

// Writes a new PDF into the data folder's "sized-artwork". Holds the back-end lock from its first
// step until the sizing has ended, so it never runs beside a print or a settings change.
platform::Task<Result<SizedArtwork>> artwork_source_prepare(SizingEngine engine,
                                                            std::shared_ptr<app::Backend> backend,
                                                            PrepareArguments arguments);

}  // namespace artwork
