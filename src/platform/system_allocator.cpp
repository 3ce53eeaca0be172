#include "platform/system_allocator.hpp"

#include <malloc.h>

namespace platform {
namespace {

// Anything this large is mapped on its own and unmapped when freed. Setting the threshold also
// stops glibc from raising it after each large free, which would move page rasters into the
// arenas, where freed ones stay resident.
constexpr int own_mapping_bytes = 1 << 20;
// Each thread of the blocking pool would otherwise grow an arena of its own.
constexpr int arenas = 2;

}  // namespace

void bound_allocator() {
    mallopt(M_MMAP_THRESHOLD, own_mapping_bytes);
    mallopt(M_ARENA_MAX, arenas);
}

void release_free_memory() {
    malloc_trim(0);
}

}  // namespace platform
