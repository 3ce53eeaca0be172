#pragma once
// Sets the calling thread up for the platform's component runtime for the length of one engine
// call. The Linux services the engine uses need no per-thread set-up, so the guard holds nothing;
// it keeps the shape every engine entry relies on: made once per call, on that call's thread,
// released on drop.
#include "platform/result.hpp"

namespace windows_print {

class Apartment {
  public:
    // The guard, or the system error text of the failed set-up.
    static Result<Apartment> enter();

    Apartment(Apartment&&) noexcept = default;
    Apartment& operator=(Apartment&&) noexcept = default;
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;
    ~Apartment() = default;

  private:
    Apartment() = default;
};

}  // namespace windows_print
