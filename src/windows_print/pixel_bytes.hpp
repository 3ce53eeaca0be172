#pragma once
// Bytes of a picture that every writer fills in full: growing the buffer leaves the new bytes as
// they are instead of zeroing memory about to be overwritten.
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace windows_print {

template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}

    template <class U>
    void construct(U* place) noexcept {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Args>
    void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

using PixelBytes = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;

}  // namespace windows_print
