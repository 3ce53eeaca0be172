/*
 * Hands out the per-call guard; nothing is set up, so entering cannot fail.
 */
#include "windows_print/apartment.hpp"

namespace windows_print {

Result<Apartment> Apartment::enter() {
    return Apartment();
}

}  // namespace windows_print
