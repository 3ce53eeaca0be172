#include "platform/system_allocator.hpp"

#include <malloc.h>

namespace platform {
namespace {

// Page rasters of tens of megabytes are made and freed page after page. Mapped on their own, each
// would cost a page fault for every 4 KiB on every page; from the heap, a page reuses the memory
// the page before it freed. The heap keeps that much between pages of a job and gives it back
// when the job ends (release_free_memory).
constexpr int keep_between_pages_bytes = 256 << 20;
// malloc_trim returns the free top of the main arena only; threads of the blocking pool would each
// grow an arena of their own whose freed rasters stayed resident.
constexpr int arenas = 1;

}  // namespace

void bound_allocator() {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, keep_between_pages_bytes);
    mallopt(M_ARENA_MAX, arenas);
}

void release_free_memory() {
    malloc_trim(0);
}

}  // namespace platform
