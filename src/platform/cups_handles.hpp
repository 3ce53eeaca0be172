/*
 * Ties libcups objects to unique_ptr, which frees each one when its owner goes and skips the
 * deleter for null.
 */
#pragma once
// Owners of libcups objects, one deleter per type.
#include <cups/cups.h>

#include <memory>

namespace platform::cups {

struct DestDelete {
    // The count 1 frees one separately allocated destination, so never own an element of a
    // cupsGetDests array here.
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
struct DestInfoDelete {
    void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};
struct HttpDelete {
    void operator()(http_t* http) const { httpClose(http); }
};
struct IppDelete {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};

using DestPtr = std::unique_ptr<cups_dest_t, DestDelete>;
using DestInfoPtr = std::unique_ptr<cups_dinfo_t, DestInfoDelete>;
using HttpPtr = std::unique_ptr<http_t, HttpDelete>;
using IppPtr = std::unique_ptr<ipp_t, IppDelete>;

}  // namespace platform::cups
