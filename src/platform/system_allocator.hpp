#pragma once
// Bounds on the C allocator, set once at start-up before any thread starts: page rasters of tens
// of megabytes come and go all day, and freed ones must not stay with the process.

namespace platform {

void bound_allocator();

// Hands the free memory of every arena back to the system; at the end of a job.
void release_free_memory();

}  // namespace platform
