#pragma once
// Magnet sheets cut from an event's queue and laid out by the rendering helper, each into a batch
// session of its own. The batch in flight is saved before any layout and counts as done only once
// its "session.json" exists, so a stop at any point neither loses nor repeats a photo.
#include <filesystem>
#include <string>

#include "json/tree.hpp"
#include "platform/async_runtime.hpp"
#include "platform/result.hpp"

namespace booth {

using json::Tree;

// Moves the next sheet's photos from `pending` into a new `inflight` batch when a sheet is due (a
// full sheet, or with `flush` any photo at all). True when a batch is in flight afterwards.
bool prepare_magnet_batch(Tree& queue, bool flush);

// Lays out every due batch of a queue read with `read_magnet_queue`, saving the queue after each
// step; answers the queue as last saved. The caller holds the back-end lock throughout.
platform::Task<Result<Tree>> finish_magnet_batches(platform::AsyncRuntime& runtime,
                                                   std::filesystem::path data_dir,
                                                   Result<std::filesystem::path> resources,
                                                   std::string event_id, Tree queue, bool flush);

}  // namespace booth
