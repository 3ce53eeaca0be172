#pragma once
// Bounds on the C allocator, set once at start-up before any thread starts: page rasters of tens
// of megabytes come and go all day, and freed ones must not stay with the process.

namespace platform {

void bound_allocator();

}  // namespace platform
