#pragma once
// The magnet-sheet queue of an event: one file of photos waiting for a sheet, the batch being laid
// out and the batches done. Every read checks the whole file first, so a damaged queue is never
// rewritten and stops every change for its event.
#include <filesystem>
#include <string_view>

#include "json/tree.hpp"
#include "platform/result.hpp"

namespace booth {

using json::Tree;

// "magnet-queues/<event id>.json", or "Invalid event ID".
Result<std::filesystem::path> magnet_queue_file(const std::filesystem::path& data_dir,
                                                std::string_view event_id);

// The queue as read when it passes its checks; the empty queue when there is no file.
Result<Tree> read_magnet_queue(const std::filesystem::path& data_dir, std::string_view event_id);

Status save_magnet_queue(const std::filesystem::path& data_dir, std::string_view event_id,
                         const Tree& queue);

// The capacity, the batch sessions still to print (a print left "submitting" reads "review") and
// the number of photos pending.
Result<Tree> magnet_queue_summary(const std::filesystem::path& data_dir, const Tree& queue);

}  // namespace booth
